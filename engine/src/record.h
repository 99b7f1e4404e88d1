// Reading a MARC exchange record (ISO 2709) and classifying it.
//
// A record is held as exactly its L characters (any bytes, NUL included);
// nothing outside them is ever read. Leader positions 12 to 16 give the base
// address; the directory runs from position 24 in entries of 12 characters
// (tag, 4-digit field length including the terminator, 5-digit start counted
// from the base address), as long as an entry starts before base - 12.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textfile.h"

namespace zeb {

constexpr char kSubfieldDelimiter = '\x1f';
constexpr char kFieldTerminator = '\x1e';
constexpr char kRecordTerminator = '\x1d';
constexpr size_t kDirectoryStart = 24;
constexpr size_t kEntrySize = 12;

// One directory entry whose field lies wholly within the record.
struct FieldEntry {
  int16_t tag;     // numeric value of the three tag characters: "245" is 245
  int32_t length;  // field length from the directory, terminator included
  size_t data;     // position of the field's first character in the record
};

// Whether every character is a decimal digit. Eight are tested at a time:
// in (w - 0x30..) a byte below '0' borrows, and in (w + 0x46..) a byte above
// '9' reaches 0x80, so a high bit in either marks a non-digit (a borrow or
// carry can only spread from a byte that is itself marked).
inline bool AllDigits(std::string_view chars) {
  constexpr uint64_t kZeros = 0x3030303030303030ULL;
  constexpr uint64_t kPastNine = 0x4646464646464646ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  size_t i = 0;
  for (; chars.size() - i >= 8; i += 8) {
    uint64_t word;
    std::memcpy(&word, chars.data() + i, 8);
    if (((word - kZeros) | (word + kPastNine)) & kHighs) return false;
  }
  for (; i < chars.size(); ++i)
    if (chars[i] < '0' || chars[i] > '9') return false;
  return true;
}

// The value of characters that are all decimal digits, nine at most.
inline int32_t DigitsValue(std::string_view digits) {
  int32_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// A directory number (base address, field length, starting position): the
// plain decimal value of its digits (nine at most), never wrapped to 16 bits;
// -1 when it has none, too many, or any character that is not a digit, so
// that a broken entry is never taken at its word.
inline int32_t DirectoryNumber(std::string_view chars) {
  return !chars.empty() && chars.size() <= 9 && AllDigits(chars) ? DigitsValue(chars) : -1;
}

// Numeric value of a tag's three characters, as NumberFromChars reads them.
inline int16_t TagNumber(std::string_view tag) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (tag.size() == 3 && digit(tag[0]) && digit(tag[1]) && digit(tag[2]))
    return static_cast<int16_t>((tag[0] - '0') * 100 + (tag[1] - '0') * 10 + (tag[2] - '0'));
  return NumberFromChars(tag.data(), static_cast<int>(tag.size()));
}

// The base address of the record, or -1 when it has none.
inline int32_t ReadBaseAddress(std::string_view record) {
  return record.size() < 17 ? -1 : DirectoryNumber(record.substr(12, 5));
}

// Walks the directory in order. For each entry, choose(int16_t tag) answers
// what becomes of it (anything that tests as a bool: false passes the entry
// over), and for a chosen entry visit(const FieldEntry&, choice) is called
// with that answer; visit answers false to stop the walk. An entry whose
// numbers are not digits, or whose field (base address + starting position,
// for its field length) does not lie wholly within the record, is passed
// over; the walk also ends where the record ends, and does not start without
// a base address. The tag comes first, so that the numbers of entries nobody
// wants are never read.
template <class Choose, class Visit>
void WalkDirectory(std::string_view record, Choose&& choose, Visit&& visit) {
  const int32_t base = ReadBaseAddress(record);
  if (base < 0) return;
  const size_t limit = static_cast<size_t>(base);
  for (size_t pos = kDirectoryStart; pos + kEntrySize < limit && pos + kEntrySize <= record.size();
       pos += kEntrySize) {
    // Exactly kEntrySize characters, the loop's bound being checked: the
    // compiler then knows every piece's size below.
    const std::string_view entry(record.data() + pos, kEntrySize);
    const int16_t tag = TagNumber(entry.substr(0, 3));
    const auto choice = choose(tag);
    if (!choice) continue;
    // The field length and the start are read together: nine digits.
    const std::string_view numbers = entry.substr(3, 9);
    if (!AllDigits(numbers)) continue;
    const int32_t length = DigitsValue(numbers.substr(0, 4));
    const int32_t start = DigitsValue(numbers.substr(4, 5));
    const size_t data = limit + static_cast<size_t>(start);
    if (data > record.size() || static_cast<size_t>(length) > record.size() - data) continue;
    if (!visit(FieldEntry{tag, length, data}, choice)) return;
  }
}

// The same over every entry: visit(const FieldEntry&).
template <class Visit>
void WalkDirectory(std::string_view record, Visit&& visit) {
  WalkDirectory(
      record, [](int16_t) { return true; }, [&](const FieldEntry& field, bool) { return visit(field); });
}

inline bool IsDelimiter(char c) {
  return c == kSubfieldDelimiter || c == kFieldTerminator || c == kRecordTerminator;
}

// Position of the first subfield delimiter, field terminator or record
// terminator at or after `from`, or the record's size when there is none.
// Called for every subfield, so it is inline and tests many characters at a
// time. Both ways below first find the candidates 0x1C to 0x1F, the bytes c
// with (c | 3) == 0x1F, in one step, and pass over a candidate 0x1C (which is
// rare) by going on after it.
inline size_t NextDelimiter(std::string_view record, size_t from) {
  const char* text = record.data();
  const size_t end = record.size();
  if (from >= end) return end;
  size_t i = from;
#if defined(__SSE2__)
  // Sixteen characters at a time where the processor has SSE2 (every x86-64):
  // the candidates make a bit mask, whose lowest bit is the first of them.
  const __m128i lowBits = _mm_set1_epi8(3);
  const __m128i target = _mm_set1_epi8(0x1f);
  while (end - i >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(chunk, lowBits), target)));
    if (mask == 0) {
      i += 16;
      continue;
    }
    i += static_cast<size_t>(std::countr_zero(mask));
    if (IsDelimiter(text[i])) return i;
    ++i;
  }
#endif
  // Eight at a time: the classic zero-byte test on (word | 0x03..) ^ 0x1F..
  // marks the candidates. Its lowest mark is always exact, so on a
  // little-endian machine it gives the place of the first of them.
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    constexpr uint64_t kLowBits = 0x0303030303030303ULL;
    constexpr uint64_t kTarget = 0x1f1f1f1f1f1f1f1fULL;
    while (end - i >= 8) {
      uint64_t word;
      std::memcpy(&word, text + i, 8);
      const uint64_t y = (word | kLowBits) ^ kTarget;
      const uint64_t marks = (y - kOnes) & ~y & kHighs;
      if (marks == 0) {
        i += 8;
        continue;
      }
      i += static_cast<size_t>(std::countr_zero(marks)) / 8;
      if (IsDelimiter(text[i])) return i;
      ++i;
    }
  }
  for (; i < end; ++i)
    if (IsDelimiter(text[i])) return i;
  return end;
}

// Link number of a 001 or 004 field, given the field's own characters (its
// directory length): the letters A-Z, a-z at its start are skipped, and the
// next (length - letters, at most 5) characters are read as NumberFromChars
// reads them, wrapped to 16 bits. 0 when nothing is left after the letters.
int16_t LinkNumberOf(std::string_view field);

// Fills the row's record number, body length and link number from the field.
void ReadLinkNumber(int32_t recordNumber, int32_t bodyLength, std::string_view record, const FieldEntry& field,
                    int16_t row);

// Classifies the record held in pending row `row` by its 001 and 004 fields
// and the holdings-link flag, and fills the row's number, length, kind and
// link number. `record` is the whole record, L characters.
void AnalyseRecord(int32_t recordNumber, int32_t bodyLength, std::string_view record, int16_t row);

}  // namespace zeb
