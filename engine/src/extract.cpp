#include "extract.h"

#include <algorithm>
#include <new>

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

// Fixed rules, so that no locale changes a result. Bytes above 0x7F are no
// digits, but they do stop the trimming: they are parts of characters (UTF-8,
// MARC-8 diacritics, Latin-1), and trimming them would cut letters off titles.
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool StopsTrimming(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x21 && u != 0x7f;
}

bool ValidRow(int16_t row) { return row >= 0 && row < kPendingRows; }

int ItemCount(const FieldGroup& group) { return std::clamp<int>(group.count, 0, kGroupItems); }

// Whether the item's subfield list takes `code`, and whether it marks it
// line-ending (the code directly followed by '*'). No list takes every code.
bool Selects(const std::optional<std::string>& list, char code, bool& lineEnd) {
  lineEnd = false;
  if (!list) return true;
  const std::string& codes = *list;
  for (size_t k = 0; k < codes.size(); ++k) {
    const bool marked = k + 1 < codes.size() && codes[k + 1] == '*';
    if (codes[k] == code) {
      lineEnd = marked;
      return true;
    }
    if (marked) ++k;
  }
  return false;
}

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

// Cleans one value and hands it to the store; reports a bad ISSN for `reportRow`.
void TakeValue(std::string_view value, bool control, bool lineEnd, int group, int item, int16_t reportRow) {
  const int buffer = group == kBiblioGroup ? item : kHoldingsBuffer;
  if (buffer > kStoreBuffers) return;  // biblio items 4 and 5 have no buffer
  const std::string_view separator = Separator(control, lineEnd, group, item);
  if (group == kBiblioGroup && item == kIssnItem) {
    if (std::optional<std::string> issn = NormaliseIssn(value)) {
      StorePiece(*issn, separator, buffer);
      return;
    }
    ReportForRow(reportRow, kBadIssn);
    StorePiece(value, separator, buffer);
    return;
  }
  StorePiece(TrimView(value), separator, buffer);
}

int16_t Extract(int16_t tag, std::string_view record, size_t data, int32_t length, int group, int item,
                int16_t reportRow) {
  if ((group != kBiblioGroup && group != kHoldingsGroup) || item < 1 || item > kGroupItems) return 0;
  const size_t end = record.size();
  if (data > end) return 0;

  if (tag < kFirstDataTag) {
    const size_t n = std::min(length > 0 ? static_cast<size_t>(length) - 1 : 0, end - data);
    TakeValue(record.substr(data, n), true, false, group, item, reportRow);
    return 0;
  }
  // A data field without characters has nothing of its own to take.
  if (length <= 0) return 0;

  const std::optional<std::string>& list = engine().fields.group[group].items[item].subfields;
  // Indicators run up to the first delimiter; a terminator before it means
  // the field has no subfields (the next field's are not this field's).
  size_t p = NextDelimiter(record, data);
  if (p >= end) return 1;
  if (record[p] != kSubfieldDelimiter) return 0;

  int16_t result = 0;
  while (p < end && record[p] == kSubfieldDelimiter) {
    const size_t codeAt = p + 1;
    if (codeAt >= end) return 1;
    const char code = record[codeAt];
    if (IsDelimiter(code)) {  // a delimiter with no code: an empty subfield
      p = codeAt;
      continue;
    }
    const size_t q = NextDelimiter(record, codeAt + 1);
    if (q >= end) result = 1;
    const std::string_view value = record.substr(codeAt + 1, q - codeAt - 1);
    bool lineEnd = false;
    if (!value.empty() && Selects(list, code, lineEnd)) TakeValue(value, false, lineEnd, group, item, reportRow);
    if (result) break;
    p = q;
  }
  return result;
}

}  // namespace

int16_t ExtractField(int16_t tag, std::string_view record, size_t data, int32_t length, int group, int item) {
  try {
    return Extract(tag, record, data, length, group, item, run().currentRow);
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

int16_t ProcessBibliographic(int16_t row) {
  if (!ValidRow(row)) return 0;
  try {
    const std::string_view record = pendingTable().rows[row].text;
    const FieldGroup& biblio = engine().fields.group[kBiblioGroup];
    const FieldGroup& holdings = engine().fields.group[kHoldingsGroup];
    const int biblioCount = ItemCount(biblio);
    const int holdingsCount = ItemCount(holdings);
    const int items = std::max(biblioCount, holdingsCount);
    int mask = 0;
    // Only the first item with the field's tag takes it.
    WalkDirectory(record, [&](const FieldEntry& field) {
      for (int i = 1; i <= items; ++i) {
        if (i <= biblioCount && biblio.items[i].tag == field.tag) {
          if (i == kTitleItem && field.length == 0 && (mask & 2) == 0) mask += 4;
          mask |= i;
          return Extract(field.tag, record, field.data, field.length, kBiblioGroup, i, row) == 0;
        }
        if (i <= holdingsCount && holdings.items[i].tag == field.tag)
          return Extract(field.tag, record, field.data, field.length, kHoldingsGroup, i, row) == 0;
      }
      return true;
    });
    const int16_t code = CodeFromMask(mask);
    if (code == 0) return 0;
    ReportForRow(row, code);
    return code > 20 ? 0 : code;
  } catch (const std::bad_alloc&) {
    HaltOutOfMemory();
    return 0;
  }
}

int16_t ProcessHoldings(int16_t row, int32_t linkNumber) {
  if (!ValidRow(row)) return 0;
  const PendingRecord& r = pendingTable().rows[row];
  if (r.linkNumber != linkNumber) return kLinkMismatch;
  try {
    const std::string_view record = r.text;
    const FieldGroup& holdings = engine().fields.group[kHoldingsGroup];
    const int holdingsCount = ItemCount(holdings);
    // Every item with the field's tag takes it.
    WalkDirectory(record, [&](const FieldEntry& field) {
      int16_t last = 0;
      for (int j = 1; j <= holdingsCount; ++j)
        if (holdings.items[j].tag == field.tag)
          last = Extract(field.tag, record, field.data, field.length, kHoldingsGroup, j, row);
      return last == 0;
    });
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
  const int issns = StoreCount(1);
  const int titles = StoreCount(2);
  const int pieces = StoreCount(kHoldingsBuffer);
  const int lines = issns != 0 ? issns : (titles != 0 || pieces != 0) ? 1 : 0;
  const ConfigTexts& config = engine().config;
  for (int line = 0; line < lines; ++line) {
    WriteText(out, issns != 0 ? std::string_view(StoreEntry(1, line)) : std::string_view("\t"));
    for (int i = 0; i < titles; ++i) WriteText(out, StoreEntry(2, i));
    WriteText(out, "\t");
    if (pieces != 0) {
      if (config.preceding) {
        WriteText(out, *config.preceding);
        WriteText(out, " ");
      }
      for (int i = 0; i < pieces; ++i) WriteText(out, StoreEntry(kHoldingsBuffer, i));
    } else if (config.override) {
      WriteText(out, *config.override);
    }
    WriteText(out, "\n\n");
  }
}

std::optional<std::string> NormaliseIssn(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && !IsAsciiDigit(value[i])) ++i;
  char taken[kIssnTaken];
  size_t n = 0;
  for (; i < value.size() && n < kIssnTaken; ++i) {
    const char c = value[i];
    if (IsAsciiDigit(c)) {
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

std::string_view TrimView(std::string_view value) {
  size_t begin = 0;
  size_t end = value.size();
  while (begin < end && !StopsTrimming(value[begin])) ++begin;
  while (end > begin && !StopsTrimming(value[end - 1])) --end;
  return value.substr(begin, end - begin);
}

std::string TrimValue(std::string_view value) { return std::string(TrimView(value)); }

}  // namespace zeb
