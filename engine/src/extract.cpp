#include "extract.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "ascii.h"
#include "messages.h"
#include "record.h"
#include "state.h"
#include "store.h"
#include "textfile.h"

namespace zeb {

namespace {

constexpr int kIssnItem = 1;
constexpr int kTitleItem = 2;
constexpr int kHoldingsBuffer = 3;
constexpr int16_t kFirstDataTag = 10;  // tags below are control fields
constexpr size_t kIssnTaken = 10;      // most characters an ISSN collects

// Record problem codes raised here.
constexpr int16_t kNoIssnNoTitle = 8;
constexpr int16_t kBadIssn = 11;
constexpr int16_t kTitleOnly = 22;
constexpr int16_t kIssnOnly = 29;
constexpr int16_t kLinkMismatch = 6;

bool ValidRow(int16_t row) { return row >= 0 && row < kPendingRows; }

int ItemCount(const FieldGroup& group) { return std::clamp<int>(group.count, 0, kGroupItems); }

// The items of the holdings group with a field's tag, in item order.
struct Takers {
  int items[kGroupItems];
  size_t count = 0;
  explicit operator bool() const { return count != 0; }
  std::span<const int> span() const { return {items, count}; }
};

Takers HoldingsItemsWithTag(const FieldGroup& holdings, int holdingsCount, int16_t tag) {
  Takers takers;
  for (int j = 1; j <= holdingsCount; ++j)
    if (holdings.items[j].tag == tag) takers.items[takers.count++] = j;
  return takers;
}

// The item that takes a field of a bibliographic record: the first with the
// field's tag in the order biblio 1, holdings 1, biblio 2, holdings 2, ...
struct Taker {
  int group = kBiblioGroup;
  int item = 0;  // 0: none
  explicit operator bool() const { return item != 0; }
};

Taker FirstItemWithTag(const FieldSelections& fields, int16_t tag) {
  const FieldGroup& biblio = fields.group[kBiblioGroup];
  const FieldGroup& holdings = fields.group[kHoldingsGroup];
  const int biblioCount = ItemCount(biblio);
  const int holdingsCount = ItemCount(holdings);
  const int items = std::max(biblioCount, holdingsCount);
  for (int i = 1; i <= items; ++i) {
    if (i <= biblioCount && biblio.items[i].tag == tag) return {kBiblioGroup, i};
    if (i <= holdingsCount && holdings.items[i].tag == tag) return {kHoldingsGroup, i};
  }
  return {};
}

// The subfield codes that an item's list takes, and those it marks
// line-ending (the code directly followed by '*'; an asterisk so placed is no
// code itself). A code listed twice counts as it first stands; no list takes
// every code. Made once for each record from the list, so that looking a
// code up is a bit test rather than a walk along the list.
class SubfieldChoice {
 public:
  SubfieldChoice() { std::memset(what_, kTaken, sizeof what_); }
  explicit SubfieldChoice(const std::optional<std::string>& list) : SubfieldChoice() {
    if (!list) return;
    std::memset(what_, 0, sizeof what_);
    const std::string& codes = *list;
    for (size_t k = 0; k < codes.size(); ++k) {
      const bool marked = k + 1 < codes.size() && codes[k + 1] == '*';
      const auto code = static_cast<unsigned char>(codes[k]);
      if (what_[code] == 0) what_[code] = marked ? kTaken | kEndsLine : kTaken;
      if (marked) ++k;
    }
  }
  bool Takes(char code) const { return (What(code) & kTaken) != 0; }
  bool EndsLine(char code) const { return (What(code) & kEndsLine) != 0; }

 private:
  static constexpr uint8_t kTaken = 1;
  static constexpr uint8_t kEndsLine = 2;
  uint8_t What(char code) const { return what_[static_cast<unsigned char>(code)]; }

  uint8_t what_[256];  // by code: kTaken, with kEndsLine when so marked
};

// What a list takes when there is no second item, and when there are more
// than two (then every subfield is kept for them).
const SubfieldChoice kTakesNothing(std::optional<std::string>(""));
const SubfieldChoice kTakesEverything;

// The choices of the items of one group, numbered from 1 like the items.
struct GroupChoices {
  explicit GroupChoices(const FieldGroup& group) {
    const int count = std::clamp<int>(group.count, 0, kGroupItems);
    for (int i = 1; i <= count; ++i) items[i] = SubfieldChoice(group.items[i].subfields);
  }
  SubfieldChoice items[kGroupItems + 1];
};

// What the format of a run selects, worked out once: the items that take
// each tag, and every item's subfield choice. For tags 000 to 999 the takers
// are looked up in tables; any other tag number (from a tag that is not
// three digits) is worked out from the fields as it comes.
class ExtractionPlan {
 public:
  explicit ExtractionPlan(const FieldSelections& fields)
      : fields_(fields),
        choices_{GroupChoices(fields.group[kHoldingsGroup]), GroupChoices(fields.group[kBiblioGroup])},
        holdingsCount_(ItemCount(fields.group[kHoldingsGroup])) {
    for (int16_t tag = 0; tag < kTags; ++tag) {
      holdingsTakers_[tag] = HoldingsItemsWithTag(fields.group[kHoldingsGroup], holdingsCount_, tag);
      const Taker taker = FirstItemWithTag(fields, tag);
      if (taker) firstTaker_[tag] = static_cast<uint8_t>(taker.group * 8 + taker.item);
    }
  }

  const GroupChoices& Choices(int group) const { return choices_[group]; }

  // The holdings items that take the tag; none when null. Valid until the
  // next call.
  const Takers* HoldingsTakers(int16_t tag) {
    const Takers* takers = &otherTag_;
    if (tag >= 0 && tag < kTags)
      takers = &holdingsTakers_[tag];
    else
      otherTag_ = HoldingsItemsWithTag(fields_.group[kHoldingsGroup], holdingsCount_, tag);
    return takers->count != 0 ? takers : nullptr;
  }

  Taker FirstTaker(int16_t tag) const {
    if (tag < 0 || tag >= kTags) return FirstItemWithTag(fields_, tag);
    const unsigned code = firstTaker_[tag];
    return code == 0 ? Taker{} : Taker{static_cast<int>(code / 8), static_cast<int>(code % 8)};
  }

 private:
  static constexpr int16_t kTags = 1000;

  const FieldSelections& fields_;
  GroupChoices choices_[2];  // by group
  int holdingsCount_;
  Takers holdingsTakers_[kTags];
  Takers otherTag_;  // the takers of the last tag outside the table
  uint8_t firstTaker_[kTags] = {};     // group * 8 + item of the first taker; 0 none
};

// The plan of the run underway; without one, each call makes its own.
ExtractionPlan* runPlan = nullptr;

void ReportForRow(int16_t row, int16_t code) {
  if (!ValidRow(row)) {
    ReportRecordProblem(0, {}, code);
    return;
  }
  const PendingRecord& r = pendingTable().rows[row];
  ReportRecordProblem(r.recordNumber, r.text, code);
}

int16_t CodeFromMask(int mask) {
  switch (mask) {
    case 0:
    case 4:
      return kNoIssnNoTitle;
    case 1:
    case 5:
      return kIssnOnly;
    case 2:
      return kTitleOnly;
    default:
      return 0;
  }
}

// The separator that ends a text, by who took it and from what.
std::string_view Separator(bool control, bool lineEnd, int group, int item) {
  if (group == kBiblioGroup) return (item == kIssnItem || control) ? "\t" : " ";
  if (control) return " ";
  return lineEnd ? "\\n" : " ";
}

// An ISSN goes to its buffer normalised, or, after a code 11 report for
// `reportRow`, as it stands.
[[gnu::noinline]] void TakeIssn(std::string_view value, std::string_view separator, int16_t reportRow) {
  if (std::optional<std::string> issn = NormaliseIssn(value)) {
    StorePiece(*issn, separator, kIssnItem);
    return;
  }
  ReportForRow(reportRow, kBadIssn);
  StorePiece(value, separator, kIssnItem);
}

// Cleans one value and hands it to the store; reports a bad ISSN for `reportRow`.
[[gnu::always_inline]] inline void TakeValue(std::string_view value, bool control, bool lineEnd, int group, int item,
                                             int16_t reportRow, PieceWriter<kHoldingsBuffer>* writer) {
  if (writer) {  // a holdings record's texts, all to buffer 3
    writer->Add(TrimView(value), Separator(control, lineEnd, group, item));
    return;
  }
  const int buffer = group == kBiblioGroup ? item : kHoldingsBuffer;
  if (buffer > kStoreBuffers) return;  // biblio items 4 and 5 have no buffer
  const std::string_view separator = Separator(control, lineEnd, group, item);
  if (group == kBiblioGroup && item == kIssnItem)
    TakeIssn(value, separator, reportRow);
  else
    StorePiece(TrimView(value), separator, buffer);
}

// One subfield of a data field: its code and its value, never empty.
struct Subfield {
  char code;
  std::string_view value;
};

// The subfields of the field being extracted. The field is read once, and
// every item that takes it picks its subfields from here; the list keeps its
// room from field to field unless a freak field made it large.
constexpr size_t kKeptSubfields = 256;
std::vector<Subfield> fieldSubfields;

// Hands the subfields of the data field whose characters start at `data`
// to visit(const Subfield&), in order, passing over empty values.
// Indicators run up to the first delimiter; a terminator before it means the
// field has no subfields (the next field's are not this field's). The
// subfields end at the first terminator, or at the end of the record: then
// the answer is 1, else 0.
template <class Visit>
int16_t ScanSubfields(std::string_view record, size_t data, Visit&& visit) {
  const size_t end = record.size();
  DelimiterScan delimiters(record, data);
  size_t p = delimiters.Next();
  if (p >= end) return 1;
  while (record[p] == kSubfieldDelimiter) {
    const size_t codeAt = p + 1;
    if (codeAt >= end) return 1;
    const char code = record[codeAt];
    // The next place found is the code's own when it is a delimiter (an
    // empty subfield), else the end of the value.
    const size_t q = delimiters.Next();
    if (q >= end) {
      if (!IsDelimiter(code) && end > codeAt + 1) visit(Subfield{code, record.substr(codeAt + 1)});
      return 1;
    }
    if (!IsDelimiter(code) && q > codeAt + 1)
      visit(Subfield{code, std::string_view(record.data() + codeAt + 1, q - codeAt - 1)});
    p = q;
  }
  return 0;
}

// Takes the subfields that the item's list selects.
void TakeSubfields(const std::vector<Subfield>& subfields, int group, int item, const SubfieldChoice& choice,
                   int16_t reportRow, PieceWriter<kHoldingsBuffer>* writer) {
  for (const Subfield& subfield : subfields)
    if (choice.Takes(subfield.code))
      TakeValue(subfield.value, false, choice.EndsLine(subfield.code), group, item, reportRow, writer);
}

// Takes one field for each of the items given (1-based, of one group), in
// their order: all texts of the first, then all of the next. Answers 1 when
// the end of the record was reached, which ends the caller's directory walk.
[[gnu::always_inline]] inline int16_t ExtractForItems(int16_t tag, std::string_view record, size_t data,
                                                     int32_t length, int group, std::span<const int> items,
                                                     const GroupChoices& choices, int16_t reportRow,
                                                     PieceWriter<kHoldingsBuffer>* writer) {
  const size_t end = record.size();
  if (data > end) return 0;

  if (tag < kFirstDataTag) {
    const size_t n = std::min(length > 0 ? static_cast<size_t>(length) - 1 : 0, end - data);
    for (int item : items) TakeValue(record.substr(data, n), true, false, group, item, reportRow, writer);
    return 0;
  }
  // A data field without characters has nothing of its own to take.
  if (length <= 0) return 0;

  if (items.empty()) return ScanSubfields(record, data, [](const Subfield&) {});
  // The first item takes its subfields as they are read; the others, if
  // any, after it from a list: with two items, of the subfields the second
  // takes (the common case of one tag in two items), else of them all.
  const SubfieldChoice& first = choices.items[items[0]];
  const SubfieldChoice& later =
      items.size() == 1 ? kTakesNothing : items.size() == 2 ? choices.items[items[1]] : kTakesEverything;
  fieldSubfields.clear();
  const int16_t result = ScanSubfields(record, data, [&](const Subfield& subfield) {
    if (first.Takes(subfield.code))
      TakeValue(subfield.value, false, first.EndsLine(subfield.code), group, items[0], reportRow, writer);
    if (later.Takes(subfield.code)) fieldSubfields.push_back(subfield);
  });
  if (!fieldSubfields.empty())
    for (int item : items.subspan(1))
      TakeSubfields(fieldSubfields, group, item, choices.items[item], reportRow, writer);
  if (fieldSubfields.capacity() > kKeptSubfields) std::vector<Subfield>().swap(fieldSubfields);
  return result;
}

int16_t Extract(int16_t tag, std::string_view record, size_t data, int32_t length, int group, int item,
                const GroupChoices& choices, int16_t reportRow) {
  if ((group != kBiblioGroup && group != kHoldingsGroup) || item < 1 || item > kGroupItems) return 0;
  const int items[] = {item};
  return ExtractForItems(tag, record, data, length, group, items, choices, reportRow, nullptr);
}

}  // namespace

int16_t ExtractField(int16_t tag, std::string_view record, size_t data, int32_t length, int group, int item) {
  try {
    if (group != kBiblioGroup && group != kHoldingsGroup) return 0;
    const GroupChoices choices(engine().fields.group[group]);
    return Extract(tag, record, data, length, group, item, choices, run().currentRow);
  } catch (const std::bad_alloc&) {
    HaltOutOfMemory();
    return 0;
  }
}

std::string CleanValue(std::string_view value, int group, int item) {
  if (group == kBiblioGroup && item == kIssnItem) {
    if (std::optional<std::string> issn = NormaliseIssn(value)) return *issn;
    ReportForRow(run().currentRow, kBadIssn);
    return std::string(value);
  }
  return std::string(TrimView(value));
}

namespace {

int16_t ProcessBibliographicWith(const ExtractionPlan& plan, int16_t row) {
  const std::string_view record = pendingTable().rows[row].text;
  int mask = 0;
  // Only the first item with the field's tag takes it.
  const auto choose = [&](int16_t tag) { return plan.FirstTaker(tag); };
  WalkDirectory(record, choose, [&](const FieldEntry& field, const Taker& taker) {
    if (taker.group == kBiblioGroup) {
      if (taker.item == kTitleItem && field.length == 0 && (mask & 2) == 0) mask += 4;
      mask |= taker.item;
    }
    return Extract(field.tag, record, field.data, field.length, taker.group, taker.item,
                   plan.Choices(taker.group), row) == 0;
  });
  const int16_t code = CodeFromMask(mask);
  if (code == 0) return 0;
  ReportForRow(row, code);
  return code > 20 ? 0 : code;
}

void ProcessHoldingsWith(ExtractionPlan& plan, int16_t row) {
  const std::string_view record = pendingTable().rows[row].text;
  // Every item with the field's tag takes it.
  const auto choose = [&](int16_t tag) { return plan.HoldingsTakers(tag); };
  PieceWriter<kHoldingsBuffer> writer;
  WalkDirectory(record, choose, [&](const FieldEntry& field, const Takers* takers) {
    return ExtractForItems(field.tag, record, field.data, field.length, kHoldingsGroup, takers->span(),
                           plan.Choices(kHoldingsGroup), row, &writer) == 0;
  });
}

}  // namespace

RunExtraction::RunExtraction() {
  // Without a plan the run still converts, each record working its takers
  // out as it comes.
  try {
    runPlan = new ExtractionPlan(engine().fields);
  } catch (const std::bad_alloc&) {
    runPlan = nullptr;
  }
}

RunExtraction::~RunExtraction() {
  delete runPlan;
  runPlan = nullptr;
}

int16_t ProcessBibliographic(int16_t row) {
  if (!ValidRow(row)) return 0;
  try {
    if (runPlan) return ProcessBibliographicWith(*runPlan, row);
    const ExtractionPlan plan(engine().fields);
    return ProcessBibliographicWith(plan, row);
  } catch (const std::bad_alloc&) {
    HaltOutOfMemory();
    return 0;
  }
}

int16_t ProcessHoldings(int16_t row, int32_t linkNumber) {
  if (!ValidRow(row)) return 0;
  if (pendingTable().rows[row].linkNumber != linkNumber) return kLinkMismatch;
  try {
    if (runPlan) {
      ProcessHoldingsWith(*runPlan, row);
    } else {
      ExtractionPlan plan(engine().fields);
      ProcessHoldingsWith(plan, row);
    }
  } catch (const std::bad_alloc&) {
    HaltOutOfMemory();
  }
  return 0;
}

void WriteOutputRecord() {
  RunState& state = run();
  ++state.recordsOutput;
  TextFile* out = state.output;
  if (!out) return;
  const ConfigTexts& config = engine().config;
  const int16_t issns = StoreCount(1);
  const std::string_view titles = StoreJoined(2);
  const std::string_view pieces = StoreJoined(kHoldingsBuffer);
  const bool hasPieces = StoreCount(kHoldingsBuffer) > 0;
  const int lines = issns > 0 ? issns : (StoreCount(2) > 0 || hasPieces) ? 1 : 0;
  // Each line: its ISSN text, then what all lines share.
  for (int line = 0; line < lines; ++line) {
    WriteText(out, issns > 0 ? StoreEntry(1, line) : std::string_view("\t"));
    WriteText(out, titles);
    WriteUntranslated(out, "\t");
    if (hasPieces) {
      if (config.preceding) {
        WriteText(out, *config.preceding);
        WriteText(out, " ");
      }
      WriteText(out, pieces);
    } else if (config.override) {
      WriteText(out, *config.override);
    }
    WriteUntranslated(out, "\r\n\r\n");  // "\n\n" as the text-mode file writes it
  }
}

std::optional<std::string> NormaliseIssn(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && !ascii::IsDigit(value[i])) ++i;
  char taken[kIssnTaken];
  size_t n = 0;
  for (; i < value.size() && n < kIssnTaken; ++i) {
    const char c = value[i];
    if (ascii::IsDigit(c)) {
      taken[n++] = c;
    } else if (c != '-') {
      if (c == 'X' && n >= 7) taken[n++] = c;
      break;
    }
  }
  if (n == 8) {
    std::string issn(taken, 4);
    issn.push_back('-');
    issn.append(taken + 4, 4);
    return issn;
  }
  if (n == kIssnTaken) return std::string(taken, n);
  return std::nullopt;
}

std::string TrimValue(std::string_view value) { return std::string(TrimView(value)); }

}  // namespace zeb
