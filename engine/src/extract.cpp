#include "extract.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <optional>

#include "ascii.h"
#include "messages.h"
#include "record.h"
#include "run.h"
#include "store.h"
#include "textfile.h"

namespace zeb {

namespace {

constexpr int kIssnItem = 1;
constexpr int kTitleItem = 2;
constexpr int kHoldingsBuffer = 3;
constexpr int16_t kFirstDataTag = 10;  // tags below are control fields
constexpr size_t kIssnTaken = 10;      // most characters an ISSN collects

bool ValidRow(int16_t row) { return row >= 0 && row < kPendingRows; }

int ItemCount(const FieldGroup& group) { return std::clamp<int>(group.count, 0, kGroupItems); }

Takers HoldingsItemsWithTag(const FieldGroup& holdings, int holdingsCount, int16_t tag) {
  Takers takers;
  for (int j = 1; j <= holdingsCount; ++j)
    if (holdings.items[j].tag == tag) takers.items[takers.count++] = j;
  return takers;
}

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

// What a list takes when there is no second item, and when there are more
// than two (then every subfield is kept for them).
const SubfieldChoice kTakesNothing(std::optional<std::string>(""));
const SubfieldChoice kTakesEverything;

void ReportForRow(Conversion& run, int16_t row, RecordProblem code) {
  if (!ValidRow(row)) {
    ReportRecordProblem(run, 0, {}, code);
    return;
  }
  const PendingRecord& r = run.pending.rows[row];
  ReportRecordProblem(run, r.recordNumber, r.text, code);
}

// The problem, if any, that the items a bibliographic record's fields went
// to show (1 the ISSN item, 2 the title item, 4 an empty title field).
std::optional<RecordProblem> ProblemFromMask(int mask) {
  switch (mask) {
    case 0:
    case 4:
      return RecordProblem::kNoIssnNoTitle;
    case 1:
    case 5:
      return RecordProblem::kIssnOnly;
    case 2:
      return RecordProblem::kTitleOnly;
    default:
      return std::nullopt;
  }
}

// The separator that ends a text, by who took it and from what.
std::string_view Separator(bool control, bool lineEnd, int group, int item) {
  if (group == kBiblioGroup) return (item == kIssnItem || control) ? "\t" : " ";
  if (control) return " ";
  return lineEnd ? "\\n" : " ";
}

// Whether a value holds a byte below 0x0E, among which are the tab, LF and
// CR that would break the output's columns and rows: eight bytes at a time
// (XOR'd, a byte below 0x0E borrows in b - 0x0E and keeps its high bit
// clear; for whether any byte of a word does, the test is exact), the last
// eight overlapping those before, and a value shorter than that padded
// with blanks. Values are short: this is a few instructions each.
inline bool HasLowControl(std::string_view value) {
  constexpr uint64_t kFourteens = 0x0E0E0E0E0E0E0E0EULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  const auto low = [](uint64_t word) { return ((word - kFourteens) & ~word & kHighs) != 0; };
  uint64_t word = 0x2020202020202020ULL;
  const size_t n = value.size();
  if (n < 8) {
    std::memcpy(&word, value.data(), n);
    return low(word);
  }
  for (size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&word, value.data() + i, 8);
    if (low(word)) return true;
  }
  std::memcpy(&word, value.data() + n - 8, 8);
  return low(word);
}

// Stores a value whose tabs, LFs and CRs are each written as one space, and
// reports the record of `reportRow` with code 23, once; one without any of
// them (only other bytes below 0x0E) is stored as it is.
[[gnu::noinline]] void StoreSpaced(Conversion& run, std::string_view value, std::string_view separator, int buffer,
                                   int16_t reportRow, PieceWriter<3>* writer) {
  std::string spaced;
  if (value.find_first_of("\t\n\r") != std::string_view::npos) {
    spaced.assign(value);
    for (char& c : spaced)
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    value = spaced;
    const int32_t recordNumber = ValidRow(reportRow) ? run.pending.rows[reportRow].recordNumber : 0;
    if (run.breaksReported != recordNumber) {
      run.breaksReported = recordNumber;
      ReportForRow(run, reportRow, RecordProblem::kBreaksAsSpaces);
    }
  }
  if (writer)
    writer->Add(value, separator);
  else
    StorePiece(run.store, run.halt, value, separator, buffer);
}

// An ISSN goes to its buffer normalised, or, after a code 11 report for
// `reportRow`, as it stands.
[[gnu::noinline]] void TakeIssn(Conversion& run, std::string_view value, std::string_view separator,
                                int16_t reportRow) {
  if (std::optional<std::string> issn = NormaliseIssn(value)) {
    StorePiece(run.store, run.halt, *issn, separator, kIssnItem);
    return;
  }
  ReportForRow(run, reportRow, RecordProblem::kBadIssn);
  if (HasLowControl(value)) {
    StoreSpaced(run, value, separator, kIssnItem, reportRow, nullptr);
    return;
  }
  StorePiece(run.store, run.halt, value, separator, kIssnItem);
}

// Cleans one value and hands it to the store; reports a bad ISSN, or breaks
// written as spaces, for `reportRow`.
[[gnu::always_inline]] inline void TakeValue(Conversion& run, std::string_view value, bool control, bool lineEnd,
                                             int group, int item, int16_t reportRow,
                                             PieceWriter<kHoldingsBuffer>* writer) {
  if (writer) {  // a holdings record's texts, all to buffer 3
    const std::string_view text = TrimView(value);
    if (HasLowControl(text)) [[unlikely]]
      StoreSpaced(run, text, Separator(control, lineEnd, group, item), kHoldingsBuffer, reportRow, writer);
    else
      writer->Add(text, Separator(control, lineEnd, group, item));
    return;
  }
  const int buffer = group == kBiblioGroup ? item : kHoldingsBuffer;
  if (buffer > kStoreBuffers) return;  // biblio items 4 and 5 have no buffer
  const std::string_view separator = Separator(control, lineEnd, group, item);
  if (group == kBiblioGroup && item == kIssnItem) {
    TakeIssn(run, value, separator, reportRow);
    return;
  }
  const std::string_view text = TrimView(value);
  if (HasLowControl(text)) [[unlikely]]
    StoreSpaced(run, text, separator, buffer, reportRow, nullptr);
  else
    StorePiece(run.store, run.halt, text, separator, buffer);
}

// The field's characters as the run writes them (see FieldCharacters), for
// the record in pending row `row`: text that reads as it stands in every
// setting never comes here, so a record is looked at as a whole only once
// one of its fields needs it. What could not be read or written goes to
// the log, once for each field and record.
[[gnu::noinline]] std::string_view RunText(Conversion& run, std::string_view record, std::string_view field,
                                           bool control, int16_t tag, int16_t row, size_t from = 0,
                                           size_t plain = 0) {
  RunCharacters& chars = *run.characters;
  const bool known = ValidRow(row);
  const int32_t recordNumber = known ? run.pending.rows[row].recordNumber : 0;
  if (!known || recordNumber != chars.record) {
    chars.record = recordNumber;
    chars.unreadableLogged = nullptr;
    chars.lostLogged = false;
    chars.fields.StartRecord(record, run.xmlInput, field.substr(std::min(plain, field.size())));
    if (chars.fields.Encoding() == RecordEncoding::kUtf8Mislabelled && chars.readAsUtf8++ == 0)
      LogReadAsUtf8(run, recordNumber);
  }
  const std::string_view text = chars.fields.Field(field, control, from, plain);
  if (const size_t unreadable = chars.fields.Unreadable()) {
    chars.unreadable += static_cast<int32_t>(unreadable);
    if (chars.unreadableLogged != field.data()) LogUnreadable(run, recordNumber, tag);
    chars.unreadableLogged = field.data();
  }
  if (const size_t lost = chars.fields.Lost()) {
    chars.lost += static_cast<int32_t>(lost);
    if (!chars.lostLogged) LogCharactersLost(run, recordNumber);
    chars.lostLogged = true;
  }
  return text;
}

// A field with more subfields than this gives the plan's list its room back.
constexpr size_t kKeptSubfields = 256;

// What ScanSubfields answers when it stopped at a character that a run
// converting characters cannot copy as it stands; `stop` then says where.
constexpr int16_t kNotPlain = 2;
constexpr int16_t kTakingLogs = 3;  // not an answer: what a field whose taking may log starts with
struct ScanStop {
  size_t at;    // the character
  size_t from;  // the delimiter of its subfield, or the field's start
  std::optional<CharacterScan> places;  // the places after it
};

// Hands the subfields of the data field whose characters start at `data`
// to visit(const Subfield&), in order, passing over empty values.
// Indicators run up to the first delimiter; a terminator before it means the
// field has no subfields (the next field's are not this field's). The
// subfields end at the first terminator, or at the end of the record: then
// the answer is 1, else 0. With kStopNotPlain the scan stops before the
// subfield (or indicators) that hold a character that is not plain, and
// answers kNotPlain.
template <bool kStopNotPlain = false, class Visit>
int16_t ScanSubfields(std::string_view record, size_t data, Visit&& visit, ScanStop* stop = nullptr) {
  const size_t end = record.size();
  PlaceScan<kStopNotPlain> places(record, data);
  size_t p = places.Next();
  if (p >= end) return 1;
  // With kStopNotPlain the character at each place is read once: it says
  // whether the place is a delimiter, a terminator or a character that is
  // not plain, before the value that ends there is handed over.
  [[maybe_unused]] char at = record[p];
  [[maybe_unused]] const auto stops = [&](size_t place, size_t from) {
    if constexpr (kStopNotPlain) {
      if (at == kSubfieldDelimiter || IsTerminator(at)) return false;
      *stop = {place, from, places};
      return true;
    }
    return false;
  };
  if constexpr (kStopNotPlain)
    if (stops(p, data)) return kNotPlain;
  while ((kStopNotPlain ? at : record[p]) == kSubfieldDelimiter) {
    const size_t codeAt = p + 1;
    if (codeAt >= end) return 1;
    const char code = record[codeAt];
    // The next place found is the code's own when it is a delimiter (an
    // empty subfield), else the end of the value.
    const size_t q = places.Next();
    if (q >= end) {
      if (!IsDelimiter(code) && end > codeAt + 1) visit(Subfield{code, record.substr(codeAt + 1)});
      return 1;
    }
    if constexpr (kStopNotPlain) {
      at = record[q];
      if (stops(q, p)) return kNotPlain;
    }
    if (!IsDelimiter(code) && q > codeAt + 1)
      visit(Subfield{code, std::string_view(record.data() + codeAt + 1, q - codeAt - 1)});
    p = q;
  }
  return 0;
}

// The rest of ScanConvertedSubfields, for a field that is not plain (or
// that is cut by the record's end, or whose first item is the ISSN).
// Taking an ISSN may log, and a field's conversion may too, which must come
// first: such a field is looked at whole before it is read.
template <class Visit>
[[gnu::noinline]] int16_t ConvertedRest(Conversion& run, std::string_view record, size_t data, int32_t length,
                                        int16_t tag, int16_t row, int16_t result, ScanStop& stop, Visit&& visit) {
  if (result == kTakingLogs) {
    if (const FieldSpan span = ScanField(record, data, length); !span.plain)
      return ScanSubfields(
          RunText(run, record, record.substr(data, span.end - data), false, tag, row, 0, span.plainPrefix), 0, visit);
    return ScanSubfields(record, data, visit);
  }
  if (result == 1) {
    // Plain, but cut by the record's end: looked at with its record all the
    // same (the text is the field's own), as any field that does not end
    // where it should.
    RunText(run, record, record.substr(data), false, tag, row);
    return 1;
  }
  // The field ends at the first terminator from there on.
  size_t terminator = stop.places->Next();
  while (terminator < record.size() && !IsTerminator(record[terminator])) terminator = stop.places->Next();
  const FieldSpan span = ScanFieldFrom(record, data, length, stop.at, terminator);
  if (span.plain) return ScanSubfields(record, stop.from, visit);
  // The text from the subfield on, or the indicators; its subfields as the
  // conversion noted them.
  const std::string_view text =
      RunText(run, record, record.substr(data, span.end - data), false, tag, row, stop.from - data, stop.at - data);
  const int known = run.characters->fields.ForEachValue(
      [&](char code, std::string_view value) { visit(Subfield{code, value}); });
  return known >= 0 ? static_cast<int16_t>(known) : ScanSubfields(text, 0, visit);
}

// ScanSubfields for a run that converts characters: the subfields as the
// run writes them. Most fields are plain and are read in one pass as they
// stand; one that is not goes on, from the subfield that holds its first
// character that is not plain, converted. The texts met before are the same
// either way.
template <class Visit>
[[gnu::always_inline]] inline int16_t ScanConvertedSubfields(Conversion& run, std::string_view record, size_t data,
                                                             int32_t length, int16_t tag, int16_t row,
                                                             bool takingLogs, Visit&& visit) {
  ScanStop stop;
  const int16_t result = takingLogs ? kTakingLogs : ScanSubfields<true>(record, data, visit, &stop);
  if (result == 0) return 0;
  return ConvertedRest(run, record, data, length, tag, row, result, stop, visit);
}

// Takes the subfields that the item's list selects.
void TakeSubfields(Conversion& run, const std::vector<Subfield>& subfields, int group, int item,
                   const SubfieldChoice& choice, int16_t reportRow, PieceWriter<kHoldingsBuffer>* writer) {
  for (const Subfield& subfield : subfields)
    if (choice.Takes(subfield.code))
      TakeValue(run, subfield.value, false, choice.EndsLine(subfield.code), group, item, reportRow, writer);
}

// Takes one field for each of the items given (1-based, of one group), in
// their order: all texts of the first, then all of the next. Answers 1 when
// the end of the record was reached, which ends the caller's directory walk.
// `choices` are the group's, and `kept` the plan's list of subfields, both
// fetched once by the caller for a whole record.
[[gnu::always_inline]] inline int16_t ExtractForItems(Conversion& run, int16_t tag, std::string_view record,
                                                     size_t data, int32_t length, int group,
                                                     std::span<const int> items, const GroupChoices& choices,
                                                     std::vector<Subfield>& kept, int16_t reportRow,
                                                     PieceWriter<kHoldingsBuffer>* writer) {
  const size_t end = record.size();
  if (data > end) return 0;

  if (tag < kFirstDataTag) {
    const size_t n = std::min(length > 0 ? static_cast<size_t>(length) - 1 : 0, end - data);
    std::string_view value = record.substr(data, n);
    if (run.characters && !items.empty() && !ReadsAsItStands(value))
      value = RunText(run, record, value, true, tag, reportRow);
    for (int item : items) TakeValue(run, value, true, false, group, item, reportRow, writer);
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
  kept.clear();
  // Inlined wherever a scan calls it: a call for each subfield costs more.
  const auto take = [&](const Subfield& subfield) __attribute__((always_inline)) {
    if (first.Takes(subfield.code))
      TakeValue(run, subfield.value, false, first.EndsLine(subfield.code), group, items[0], reportRow, writer);
    if (later.Takes(subfield.code)) kept.push_back(subfield);
  };
  // A run that converts characters reads the field converted: the same
  // delimiters, ending where the field ends.
  const int16_t result =
      run.characters
          ? ScanConvertedSubfields(run, record, data, length, tag, reportRow,
                                   !writer && group == kBiblioGroup && items[0] == kIssnItem, take)
          : ScanSubfields(record, data, take);
  if (!kept.empty())
    for (int item : items.subspan(1))
      TakeSubfields(run, kept, group, item, choices.items[item], reportRow, writer);
  if (kept.capacity() > kKeptSubfields) std::vector<Subfield>().swap(kept);
  return result;
}

}  // namespace

SubfieldChoice::SubfieldChoice(const std::optional<std::string>& list) : SubfieldChoice() {
  if (!list) return;
  std::memset(what_, 0, sizeof what_);
  const std::string& codes = *list;
  for (size_t k = 0; k < codes.size(); ++k) {
    const bool marked = k + 1 < codes.size() && codes[k + 1] == kLineEndMark;
    const auto code = static_cast<unsigned char>(codes[k]);
    if (what_[code] == 0) what_[code] = marked ? kTaken | kEndsLine : kTaken;
    if (marked) ++k;
  }
}

GroupChoices::GroupChoices(const FieldGroup& group) {
  const int count = ItemCount(group);
  for (int i = 1; i <= count; ++i) items[i] = SubfieldChoice(group.items[i].subfields);
}

ExtractionPlan::ExtractionPlan(const FieldSelections& fields)
    : fields_(fields),
      choices_{GroupChoices(fields.group[kHoldingsGroup]), GroupChoices(fields.group[kBiblioGroup])},
      holdingsCount_(ItemCount(fields.group[kHoldingsGroup])) {
  for (int16_t tag = 0; tag < kTags; ++tag) {
    holdingsTakers_[tag] = HoldingsItemsWithTag(fields.group[kHoldingsGroup], holdingsCount_, tag);
    const Taker taker = FirstItemWithTag(fields, tag);
    if (taker) firstTaker_[tag] = static_cast<uint8_t>(taker.group * 8 + taker.item);
  }
}

const Takers* ExtractionPlan::HoldingsTakers(int16_t tag) {
  const Takers* takers = &otherTag_;
  if (tag >= 0 && tag < kTags)
    takers = &holdingsTakers_[tag];
  else
    otherTag_ = HoldingsItemsWithTag(fields_.group[kHoldingsGroup], holdingsCount_, tag);
  return takers->count != 0 ? takers : nullptr;
}

Taker ExtractionPlan::FirstTaker(int16_t tag) const {
  if (tag < 0 || tag >= kTags) return FirstItemWithTag(fields_, tag);
  const unsigned code = firstTaker_[tag];
  return code == 0 ? Taker{} : Taker{static_cast<int>(code / 8), static_cast<int>(code % 8)};
}

int16_t ExtractField(Conversion& run, int16_t tag, std::string_view record, size_t data, int32_t length, int group,
                     int item, int16_t reportRow) {
  if ((group != kBiblioGroup && group != kHoldingsGroup) || item < 1 || item > kGroupItems) return 0;
  const int items[] = {item};
  ExtractionPlan& plan = *run.plan;
  return ExtractForItems(run, tag, record, data, length, group, items, plan.Choices(group), plan.subfields, reportRow,
                         nullptr);
}

int16_t ProcessBibliographic(Conversion& run, int16_t row) {
  if (!ValidRow(row)) return 0;
  const ExtractionPlan& plan = *run.plan;
  const std::string_view record = run.pending.rows[row].text;
  int mask = 0;
  bool outside = false;
  // Only the first item with the field's tag takes it.
  const auto choose = [&](int16_t tag) { return plan.FirstTaker(tag); };
  WalkDirectory(record, choose, [&](const FieldEntry& field, const Taker& taker) {
    if (taker.group == kBiblioGroup) {
      if (taker.item == kTitleItem && field.length == 0 && (mask & 2) == 0) mask += 4;
      mask |= taker.item;
    }
    return ExtractField(run, field.tag, record, field.data, field.length, taker.group, taker.item, row) == 0;
  }, [&](int16_t) { outside = true; });
  if (outside) ReportForRow(run, row, RecordProblem::kFieldOutside);
  const std::optional<RecordProblem> problem = ProblemFromMask(mask);
  if (!problem) return 0;
  ReportForRow(run, row, *problem);
  return IsError(*problem) ? static_cast<int16_t>(*problem) : 0;
}

int16_t ProcessHoldings(Conversion& run, int16_t row, int32_t linkNumber) {
  if (!ValidRow(row)) return 0;
  const PendingRecord& holdings = run.pending.rows[row];
  if (holdings.linkNumber != linkNumber) return static_cast<int16_t>(RecordProblem::kLinkMismatch);
  const std::string_view record = holdings.text;
  ExtractionPlan& plan = *run.plan;
  // Every item with the field's tag takes it.
  const auto choose = [&](int16_t tag) { return plan.HoldingsTakers(tag); };
  const GroupChoices& choices = plan.Choices(kHoldingsGroup);
  PieceWriter<kHoldingsBuffer> writer(run.store, run.halt);
  bool outside = false;
  WalkDirectory(record, choose, [&](const FieldEntry& field, const Takers* takers) {
    return ExtractForItems(run, field.tag, record, field.data, field.length, kHoldingsGroup, takers->span(), choices,
                           plan.subfields, row, &writer) == 0;
  }, [&](int16_t) { outside = true; });
  if (outside) ReportForRow(run, row, RecordProblem::kFieldOutside);
  return 0;
}

void WriteOutputRecord(Conversion& run) {
  ++run.recordsOutput;
  TextFile* out = run.output;
  if (!out) return;
  const RunSettings& settings = run.settings;
  const DataStore& store = run.store;
  const int16_t issns = store.Count(kIssnItem);
  const std::string_view titles = store.Joined(kTitleItem);
  const std::string_view pieces = store.Joined(kHoldingsBuffer);
  const bool hasPieces = store.Count(kHoldingsBuffer) > 0;
  const int lines = issns > 0 ? issns : (store.Count(kTitleItem) > 0 || hasPieces) ? 1 : 0;
  // Each line: its ISSN text, then what all lines share.
  for (int line = 0; line < lines; ++line) {
    WriteText(out, issns > 0 ? store.Entry(kIssnItem, line) : std::string_view("\t"));
    WriteText(out, titles);
    WriteUntranslated(out, "\t");
    if (hasPieces) {
      if (settings.precedingText) {
        WriteText(out, *settings.precedingText);
        WriteText(out, " ");
      }
      WriteText(out, pieces);
    } else if (settings.overrideText) {
      WriteText(out, *settings.overrideText);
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

}  // namespace zeb
