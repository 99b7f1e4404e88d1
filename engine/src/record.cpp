/*
 * Classifies one pending record by walking its directory for the 001 field, and for the 004 too
 * when the holdings-link flag is set; the last such field visited sets the record's kind and its
 * link number.
 */
#include "record.h"

#include <algorithm>

namespace zeb {

namespace {

constexpr int16_t kControlNumberTag = 1;  // 001
constexpr int16_t kLinkTag = 4;           // 004
constexpr size_t kLinkDigits = 5;

}  // namespace

int16_t LinkNumberOf(std::string_view field) {
  size_t letters = 0;
  while (letters < field.size() && ascii::IsLetter(field[letters])) ++letters;
  // For "ocm12345678", three letters are skipped and n = min(8, 5) = 5, so "12345" is read.
  const size_t n = std::min(field.size() - letters, kLinkDigits);
  if (n == 0) return 0;
  return NumberFromChars(field.data() + letters, static_cast<int>(n));
}

void AnalyseRecord(PendingRecord& r, int32_t recordNumber, bool holdingsLink) {
  const std::string_view record = r.text;
  r.recordNumber = recordNumber;
  r.kind = RecordKind::kOther;
  r.linkNumber = -1;  // unless a 001 or 004 decides
  const auto wanted = [&](int16_t tag) { return tag == kControlNumberTag || (tag == kLinkTag && holdingsLink); };
  WalkDirectory(record, wanted, [&](const FieldEntry& field, bool) {
    r.linkNumber = LinkNumberOf(record.substr(field.data, static_cast<size_t>(field.length)));
    if (field.tag == kControlNumberTag) {
      r.kind = RecordKind::kBibliographic;
      return holdingsLink;  // with the flag set a later 004 still decides
    }
    // A 004 makes the record kOther even after a 001 marked it bibliographic, and it ends the
    // walk.
    r.kind = RecordKind::kOther;
    return false;
  });
}

}  // namespace zeb
