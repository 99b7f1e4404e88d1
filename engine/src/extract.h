// Field extraction from a bibliographic group, and its output lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeb {

// While one lives, the Process functions below work from what the fields
// select as they are at its making (a conversion run's format does not
// change during the run); without one, each call reads the fields afresh.
class RunExtraction {
 public:
  RunExtraction();
  ~RunExtraction();
  RunExtraction(const RunExtraction&) = delete;
  RunExtraction& operator=(const RunExtraction&) = delete;
};

// 0 when the group goes on, or the error code (<= 20) that rejects the record.
int16_t ProcessBibliographic(int16_t row);

// 0, or 6 when the row's link number differs from `linkNumber`.
int16_t ProcessHoldings(int16_t row, int32_t linkNumber);

// Writes the group held in the data store; counts it as output.
void WriteOutputRecord();

// Takes the selected subfields of one field (data at `data`, directory length
// `length`) into the data store for item `item` (1-based) of `group`
// (kBiblioGroup or kHoldingsGroup). Answers 1 when the end of the record was
// reached, which ends the caller's directory walk, otherwise 0. ISSN problems
// are reported for the run's current pending row.
int16_t ExtractField(int16_t tag, std::string_view record, size_t data, int32_t length, int group, int item);

// The value as it is stored: for biblio item 1 the normalised ISSN (or, when
// it does not normalise, the value unchanged after a code 11 report for the
// run's current pending row); otherwise the trimmed value.
std::string CleanValue(std::string_view value, int group, int item);

// Pure helpers.
std::optional<std::string> NormaliseIssn(std::string_view value);
std::string TrimValue(std::string_view value);

// Whether a character stops the trimming of a value. A fixed rule, so that no
// locale changes a result. Bytes above 0x7F do stop it: they are parts of
// characters (UTF-8, MARC-8 diacritics, Latin-1), and trimming them would cut
// letters off titles.
inline bool StopsTrimming(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x21 && u != 0x7f;
}

// The part of the value between leading and trailing blanks and control
// characters (0x00 to 0x20 and 0x7F); every other byte stops the trimming.
// Inline: it runs for every value taken.
inline std::string_view TrimView(std::string_view value) {
  size_t begin = 0;
  size_t end = value.size();
  while (begin < end && !StopsTrimming(value[begin])) ++begin;
  while (end > begin && !StopsTrimming(value[end - 1])) --end;
  return value.substr(begin, end - begin);
}

}  // namespace zeb
