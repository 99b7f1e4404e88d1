// Reading a MARC exchange record (ISO 2709) and classifying it.
//
// A record is held as exactly its L characters (any bytes, NUL included);
// nothing outside them is ever read. Leader positions 12 to 16 give the base
// address; the directory runs from position 24 in entries of 12 characters
// (tag, 4-digit field length including the terminator, 5-digit start counted
// from the base address), as long as an entry starts before base - 12.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// A directory number (base address, field length, starting position): the
// plain decimal value of its digits, never wrapped to 16 bits; -1 when any
// character is not a digit, so that a broken entry is never taken at its word.
inline int32_t DirectoryNumber(std::string_view chars) {
  if (chars.empty()) return -1;
  int32_t value = 0;
  for (char c : chars) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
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

// Calls visit(const FieldEntry&) for each directory entry in order; visit
// answers false to stop the walk. An entry whose numbers are not digits, or
// whose field (base address + starting position, for its field length) does
// not lie wholly within the record, is passed over; the walk also ends where
// the record ends, and does not start without a base address.
template <class Visit>
void WalkDirectory(std::string_view record, Visit&& visit) {
  const int32_t base = ReadBaseAddress(record);
  if (base < 0) return;
  const size_t limit = static_cast<size_t>(base);
  for (size_t pos = kDirectoryStart; pos + kEntrySize < limit && pos + kEntrySize <= record.size();
       pos += kEntrySize) {
    std::string_view entry = record.substr(pos, kEntrySize);
    const int32_t length = DirectoryNumber(entry.substr(3, 4));
    const int32_t start = DirectoryNumber(entry.substr(7, 5));
    if (length < 0 || start < 0) continue;
    const size_t data = limit + static_cast<size_t>(start);
    if (data > record.size() || static_cast<size_t>(length) > record.size() - data) continue;
    if (!visit(FieldEntry{TagNumber(entry.substr(0, 3)), length, data})) return;
  }
}

inline bool IsDelimiter(char c) {
  return c == kSubfieldDelimiter || c == kFieldTerminator || c == kRecordTerminator;
}

// Position of the first subfield delimiter, field terminator or record
// terminator at or after `from`, or the record's size when there is none.
size_t NextDelimiter(std::string_view record, size_t from);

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
