#include "record.h"

#include <algorithm>
#include <cstring>

#include "state.h"
#include "store.h"

namespace zeb {

namespace {

constexpr int16_t kControlNumberTag = 1;  // 001
constexpr int16_t kLinkTag = 4;           // 004
constexpr size_t kLinkDigits = 5;

// Letters by the 7-bit rule alone, whatever the locale.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool ValidRow(int16_t row) { return row >= 0 && row < kPendingRows; }

}  // namespace

// Eight characters are tested at a time; a word that may hold one (0x1C to
// 0x1F) is looked at character by character.
size_t NextDelimiter(std::string_view record, size_t from) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  constexpr uint64_t kLowBits = 0x0303030303030303ULL;
  constexpr uint64_t kTarget = 0x1f1f1f1f1f1f1f1fULL;
  const char* text = record.data();
  const size_t end = record.size();
  size_t i = from;
  while (i < end) {
    for (; end - i >= 8; i += 8) {
      uint64_t word;
      std::memcpy(&word, text + i, 8);
      const uint64_t y = (word | kLowBits) ^ kTarget;  // a zero byte where 0x1C to 0x1F stood
      if (((y - kOnes) & ~y & kHighs) != 0) break;
    }
    const size_t stop = std::min(end, i + 8);
    for (; i < stop; ++i)
      if (IsDelimiter(text[i])) return i;
  }
  return end;
}

int16_t LinkNumberOf(std::string_view field) {
  size_t letters = 0;
  while (letters < field.size() && IsAsciiLetter(field[letters])) ++letters;
  const size_t n = std::min(field.size() - letters, kLinkDigits);
  if (n == 0) return 0;
  return NumberFromChars(field.data() + letters, static_cast<int>(n));
}

void ReadLinkNumber(int32_t recordNumber, int32_t bodyLength, std::string_view record, const FieldEntry& field,
                    int16_t row) {
  if (!ValidRow(row)) return;
  PendingRecord& r = pendingTable().rows[row];
  r.recordNumber = recordNumber;
  r.bodyLength = bodyLength;
  r.linkNumber = LinkNumberOf(record.substr(field.data, static_cast<size_t>(field.length)));
}

void AnalyseRecord(int32_t recordNumber, int32_t bodyLength, std::string_view record, int16_t row) {
  ++run().recordsProcessed;
  if (!ValidRow(row)) return;
  PendingRecord& r = pendingTable().rows[row];
  const bool holdingsLink = engine().holdingsLink != 0;
  bool decided = false;
  r.kind = 0;
  WalkDirectory(record, [&](const FieldEntry& field) {
    if (field.tag == kControlNumberTag) {
      decided = true;
      r.kind = 1;
      ReadLinkNumber(recordNumber, bodyLength, record, field, row);
      return holdingsLink;  // with the flag set a later 004 still decides
    }
    if (field.tag == kLinkTag && holdingsLink) {
      decided = true;
      r.kind = 0;
      ReadLinkNumber(recordNumber, bodyLength, record, field, row);
      return false;
    }
    return true;
  });
  if (!decided) {
    r.bodyLength = bodyLength;
    r.recordNumber = recordNumber;
    r.linkNumber = -1;
  }
}

}  // namespace zeb
