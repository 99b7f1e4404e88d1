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

bool ValidRow(int16_t row) { return row >= 0 && row < kPendingRows; }

}  // namespace

int16_t LinkNumberOf(std::string_view field) {
  size_t letters = 0;
  while (letters < field.size() && ascii::IsLetter(field[letters])) ++letters;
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
  const auto wanted = [&](int16_t tag) { return tag == kControlNumberTag || (tag == kLinkTag && holdingsLink); };
  WalkDirectory(record, wanted, [&](const FieldEntry& field, bool) {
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
