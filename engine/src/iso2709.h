// The frame of a MARC exchange record (ISO 2709), as the reader of exchange
// files and the writer of records from XML both need it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ascii.h"

namespace zeb {

constexpr char kSubfieldDelimiter = 0x1F;
constexpr char kFieldTerminator = 0x1E;
constexpr char kRecordTerminator = 0x1D;

constexpr size_t kLengthDigits = 5;     // the record length that opens the leader
constexpr size_t kLeaderLength = 24;
constexpr size_t kBaseAddressAt = 12;   // leader positions 12 to 16: where the data starts
constexpr size_t kBaseAddressDigits = 5;
constexpr size_t kDirectoryStart = kLeaderLength;
constexpr size_t kEntryLength = 12;     // tag, field length, starting position
constexpr size_t kTagLength = 3;
constexpr size_t kFieldLengthDigits = 4;  // after the tag in a directory entry
constexpr size_t kFieldStartDigits = 5;   // after the field length
constexpr size_t kLongestRecord = 99999;  // five length digits
constexpr size_t kLongestField = 9999;    // four digits in a directory entry, terminator included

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
    if (!ascii::IsDigit(chars[i])) return false;
  return true;
}

// Writes value as `digits` decimal digits with leading zeros at `to`.
inline void PutDigits(char* to, size_t digits, size_t value) {
  for (size_t i = digits; i-- > 0; value /= 10) to[i] = static_cast<char>('0' + value % 10);
}

}  // namespace zeb
