// Field extraction from a bibliographic group, and its output lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state.h"

namespace zeb {

class Conversion;

// The subfield codes that an item's list takes, and those it marks
// line-ending (the code directly followed by '*'; an asterisk so placed is no
// code itself). A code listed twice counts as it first stands; no list takes
// every code. Made once from the list, so that looking a code up is a table
// lookup rather than a walk along the list.
class SubfieldChoice {
 public:
  SubfieldChoice() { std::memset(what_, kTaken, sizeof what_); }
  explicit SubfieldChoice(const std::optional<std::string>& list);
  bool Takes(char code) const { return (What(code) & kTaken) != 0; }
  bool EndsLine(char code) const { return (What(code) & kEndsLine) != 0; }

 private:
  static constexpr uint8_t kTaken = 1;
  static constexpr uint8_t kEndsLine = 2;
  uint8_t What(char code) const { return what_[static_cast<unsigned char>(code)]; }

  uint8_t what_[256];  // by code: kTaken, with kEndsLine when so marked
};

// The choices of the items of one group, numbered from 1 like the items.
struct GroupChoices {
  explicit GroupChoices(const FieldGroup& group);
  SubfieldChoice items[kGroupItems + 1];
};

// The items of the holdings group with a field's tag, in item order.
struct Takers {
  int items[kGroupItems];
  size_t count = 0;
  explicit operator bool() const { return count != 0; }
  std::span<const int> span() const { return {items, count}; }
};

// The item that takes a field of a bibliographic record: the first with the
// field's tag in the order biblio 1, holdings 1, biblio 2, holdings 2, ...
struct Taker {
  int group = kBiblioGroup;
  int item = 0;  // 0: none
  explicit operator bool() const { return item != 0; }
};

// One subfield of a data field: its code and its value, never empty.
struct Subfield {
  char code;
  std::string_view value;
};

// What the fields of a run select, worked out once: the items that take
// each tag, and every item's subfield choice. For tags 000 to 999 the takers
// are looked up in tables; any other tag number (from a tag that is not
// three digits) is worked out from the fields as it comes.
class ExtractionPlan {
 public:
  explicit ExtractionPlan(const FieldSelections& fields);

  const GroupChoices& Choices(int group) const { return choices_[group]; }

  // The holdings items that take the tag; none when null. Valid until the
  // next call.
  const Takers* HoldingsTakers(int16_t tag);
  Taker FirstTaker(int16_t tag) const;

  // The subfields of the field being extracted, read once for all the items
  // that take it; the list keeps its room from field to field.
  std::vector<Subfield> subfields;

 private:
  static constexpr int16_t kTags = 1000;

  const FieldSelections& fields_;
  GroupChoices choices_[2];  // by group
  int holdingsCount_;
  Takers holdingsTakers_[kTags];
  Takers otherTag_;                 // the takers of the last tag outside the table
  uint8_t firstTaker_[kTags] = {};  // group * 8 + item of the first taker; 0 none
};

// 0 when the group goes on, or the error code (<= 20) that rejects the record.
int16_t ProcessBibliographic(Conversion& run, int16_t row);

// 0, or 6 when the row's link number differs from `linkNumber`.
int16_t ProcessHoldings(Conversion& run, int16_t row, int32_t linkNumber);

// Writes the group held in the data store; counts it as output.
void WriteOutputRecord(Conversion& run);

// Takes the selected subfields of one field (data at `data`, directory length
// `length`) into the data store for item `item` (1-based) of `group`
// (kBiblioGroup or kHoldingsGroup). Answers 1 when the end of the record was
// reached, which ends the caller's directory walk, otherwise 0. ISSN problems
// are reported for pending row `reportRow`.
int16_t ExtractField(Conversion& run, int16_t tag, std::string_view record, size_t data, int32_t length, int group,
                     int item, int16_t reportRow);

// The ISSN as it is stored: 8 digits (the last may be X) as "dddd-dddd", 10
// as they are; nothing when the value holds neither.
std::optional<std::string> NormaliseIssn(std::string_view value);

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
