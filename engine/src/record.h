// Reading a MARC exchange record (ISO 2709) and classifying it.
//
// A record is held as exactly its L characters (any bytes, NUL included);
// nothing outside them is ever read. Leader positions 12 to 16 give the base
// address; the directory runs from position 24 in entries of 12 characters
// (tag, 4-digit field length including the terminator, 5-digit start counted
// from the base address), as long as an entry starts before base - 12.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ascii.h"
#include "iso2709.h"
#include "numbers.h"
#include "store.h"

namespace zeb {

// One directory entry whose field lies wholly within the record.
struct FieldEntry {
  int16_t tag;     // numeric value of the three tag characters: "245" is 245
  int32_t length;  // field length from the directory, terminator included
  size_t data;     // position of the field's first character in the record
};

// A directory number (base address, field length, starting position): the
// plain decimal value of its digits (nine at most), never wrapped to 16 bits;
// -1 when it has none, too many, or any character that is not a digit, so
// that a broken entry is never taken at its word.
inline int32_t DirectoryNumber(std::string_view chars) {
  return !chars.empty() && chars.size() <= 9 && AllDigits(chars) ? DigitsValue(chars) : -1;
}

// The field length (four digits) and starting position (five) of a
// directory entry, from its nine characters after the tag; false when any of
// them is not a digit. The first eight are worked out together in one word:
// digit pairs, then groups of four, as in long multiplication.
inline bool EntryNumbers(const char* digits, int32_t& length, int32_t& start) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kZeros = 0x3030303030303030ULL;
    constexpr uint64_t kPastNine = 0x4646464646464646ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    uint64_t word;
    std::memcpy(&word, digits, 8);
    const char last = digits[8];
    if ((((word - kZeros) | (word + kPastNine)) & kHighs) != 0 || !ascii::IsDigit(last)) return false;
    uint64_t v = word - kZeros;                             // byte i: digit i
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;        // 16-bit lane k: digits 2k, 2k+1
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;      // 32-bit lane j: digits 4j to 4j+3
    length = static_cast<int32_t>(v & 0xFFFFFFFFu);
    start = static_cast<int32_t>(v >> 32) * 10 + (last - '0');
    return true;
  } else {
    const std::string_view numbers(digits, 9);
    if (!AllDigits(numbers)) return false;
    length = DigitsValue(numbers.substr(0, 4));
    start = DigitsValue(numbers.substr(4, 5));
    return true;
  }
}

// TagNumber of the tag that starts a directory entry (which has twelve
// characters): three digits are checked and valued in one word.
inline int16_t EntryTag(const char* entry) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t word;
    std::memcpy(&word, entry, 4);
    word &= 0x00FFFFFFu;  // the tag's three characters
    const uint32_t digits = word - 0x00303030u;
    if (((digits | (word + 0x00464646u)) & 0x00808080u) == 0)
      return static_cast<int16_t>((digits & 0xFF) * 100 + ((digits >> 8) & 0xFF) * 10 + (digits >> 16));
  }
  return TagNumber(std::string_view(entry, 3));
}

// The base address of the record, or -1 when it has none.
inline int32_t ReadBaseAddress(std::string_view record) {
  return record.size() < kBaseAddressAt + kBaseAddressDigits
             ? -1
             : DirectoryNumber(record.substr(kBaseAddressAt, kBaseAddressDigits));
}

// Walks the directory in order. For each entry, choose(int16_t tag) answers
// what becomes of it (anything that tests as a bool: false passes the entry
// over), and for a chosen entry visit(const FieldEntry&, choice) is called
// with that answer; visit answers false to stop the walk. An entry whose
// numbers are not digits, or whose field (base address + starting position,
// for its field length) does not lie wholly within the record, is passed
// over; the walk also ends where the record ends, and does not start without
// a base address. The tag comes first, so that the numbers of entries nobody
// wants are never read. A chosen entry passed over so is told to
// outside(tag), for a report: its field is lost to whoever chose it.
template <class Choose, class Visit, class Outside = void (*)(int16_t)>
void WalkDirectory(std::string_view record, Choose&& choose, Visit&& visit, Outside&& outside = [](int16_t) {}) {
  const int32_t base = ReadBaseAddress(record);
  if (base < 0) return;
  const size_t limit = static_cast<size_t>(base);
  for (size_t pos = kDirectoryStart; pos + kEntryLength < limit && pos + kEntryLength <= record.size();
       pos += kEntryLength) {
    // Exactly kEntryLength characters, the loop's bound being checked: the
    // compiler then knows every piece's size below.
    const std::string_view entry(record.data() + pos, kEntryLength);
    const int16_t tag = EntryTag(entry.data());
    const auto choice = choose(tag);
    if (!choice) continue;
    // The field length and the start are read together: nine digits.
    int32_t length;
    int32_t start;
    if (!EntryNumbers(entry.data() + 3, length, start)) {
      outside(tag);
      continue;
    }
    const size_t data = limit + static_cast<size_t>(start);
    if (data > record.size() || static_cast<size_t>(length) > record.size() - data) {
      outside(tag);
      continue;
    }
    if (!visit(FieldEntry{tag, length, data}, choice)) return;
  }
}

inline bool IsDelimiter(char c) {
  return c == kSubfieldDelimiter || c == kFieldTerminator || c == kRecordTerminator;
}
inline bool IsTerminator(char c) { return c == kFieldTerminator || c == kRecordTerminator; }

// The places of the subfield delimiters, field terminators and record
// terminators at or after a starting place, one after another. It looks at
// 64 characters at a time and keeps their delimiters as the bits of a word,
// so that finding the next one is taking the lowest bit: no loop or branch
// for each character, and one test for most subfields. Nothing outside the
// record is read. With kAlsoNotPlain, the places of the other characters that
// a run converting characters cannot copy as they stand come too (any
// other control character, any byte from 0x80 on, '&'), in the same pass.
template <bool kAlsoNotPlain>
class PlaceScan {
 public:
  PlaceScan(std::string_view record, size_t from)
      : text_(record.data()), end_(record.size()), block_(std::min(from, record.size())) {
    bits_ = block_ < end_ ? BlockBits(block_) : 0;
  }

  // The next place, or the record's size when there are no more.
  size_t Next() {
    while (bits_ == 0) {
      block_ += kBlock;
      if (block_ >= end_) {
        block_ = end_;
        return end_;
      }
      bits_ = BlockBits(block_);
    }
    const size_t at = block_ + static_cast<size_t>(std::countr_zero(bits_));
    bits_ &= bits_ - 1;
    return at;
  }

 private:
  static constexpr size_t kBlock = 64;

  // Bit i set when character `from + i` is one of 0x1D, 0x1E, 0x1F; none past
  // the end.
  uint64_t BlockBits(size_t from) const {
    const size_t n = std::min(kBlock, end_ - from);
    if (n == kBlock) return Bits(text_ + from);
#if defined(__SSE2__)
    if (end_ >= kChunk) {
      // The last block: whole chunks of 16, then the record's last 16
      // characters, which overlap what came before (the same bits again).
      uint64_t bits = 0;
      size_t i = 0;
      for (; i + kChunk <= n; i += kChunk) bits |= ChunkBits(text_ + from + i) << i;
      if (i < n) {
        const size_t last = end_ - kChunk;
        const uint64_t tail = ChunkBits(text_ + last);
        bits |= last >= from ? tail << (last - from) : tail >> (from - last);
      }
      return bits;
    }
#endif
    // A record too short for that: its characters copied next to NULs,
    // whose bits are dropped.
    char padded[kBlock] = {};
    std::memcpy(padded, text_ + from, n);
    return Bits(padded) & ((uint64_t{1} << n) - 1);
  }

  static bool IsPlace(char c) {
    if constexpr (kAlsoNotPlain) {
      const auto u = static_cast<unsigned char>(c);
      return u < 0x20 || u >= 0x80 || c == '&';  // the delimiters among them
    }
    return IsDelimiter(c);
  }

#if defined(__SSE2__)
  static constexpr size_t kChunk = 16;
  // The delimiters of 16 characters as the low bits of a word.
  static uint64_t ChunkBits(const char* chars) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
    if constexpr (kAlsoNotPlain) {
      // As signed bytes, those from 0x80 on are below 0x20 too.
      const __m128i hit = _mm_or_si128(_mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20)),
                                       _mm_cmpeq_epi8(chunk, _mm_set1_epi8('&')));
      return static_cast<unsigned>(_mm_movemask_epi8(hit));
    } else {
      // c - 0x1D, as an unsigned byte, is at most 2 just for the three.
      const __m128i offset = _mm_sub_epi8(chunk, _mm_set1_epi8(kRecordTerminator));
      const __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(2)), offset);
      return static_cast<unsigned>(_mm_movemask_epi8(hit));
    }
  }
#endif

  static uint64_t Bits(const char* chars) {
#if defined(__SSE2__)
    uint64_t bits = 0;
    for (size_t part = 0; part < 4; ++part) bits |= ChunkBits(chars + kChunk * part) << (kChunk * part);
    return bits;
#else
    uint64_t bits = 0;
    for (size_t i = 0; i < kBlock; ++i) bits |= static_cast<uint64_t>(IsPlace(chars[i])) << i;
    return bits;
#endif
  }

  const char* text_;
  size_t end_;
  size_t block_;   // first place of the block in bits_
  uint64_t bits_;  // its delimiters not yet handed out
};

using DelimiterScan = PlaceScan<false>;
using CharacterScan = PlaceScan<true>;

// Link number of a 001 or 004 field, given the field's own characters (its
// directory length): the letters A-Z, a-z at its start are skipped, and the
// next (length - letters, at most 5) characters are read as NumberFromChars
// reads them, wrapped to 16 bits. 0 when nothing is left after the letters.
int16_t LinkNumberOf(std::string_view field);

// Classifies the record held in `r` (its whole text, L characters) by its
// 001 and 004 fields and the holdings-link flag, and fills the row's
// number, kind and link number.
void AnalyseRecord(PendingRecord& r, int32_t recordNumber, bool holdingsLink);

}  // namespace zeb
