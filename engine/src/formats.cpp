#include "formats.h"

#include <algorithm>
#include <cstring>

#include "data_folder.h"
#include "numbers.h"
#include "platform/platform.h"
#include "state.h"
#include "textfile.h"

namespace zeb {

namespace {

constexpr const char kHoldingsFile[] = "holdings.dat";
// Written first and renamed over holdings.dat once it is complete.
constexpr const char kHoldingsTempFile[] = "holdings.dat.tmp";
constexpr int kLineFields = 18;

// Stores text in a fixed-width field, cut to the width, the rest cleared.
void SetField(char* field, size_t width, std::string_view text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

// Builds a FormatRow from the characters of one line, as they come.
class LineParser {
 public:
  // c is any character of the line but its line feed.
  void Put(char c) {
    if (ended_) return;
    if (c == '\0') {
      ended_ = true;
      return;
    }
    if (c == ',') {
      EndField();
      return;
    }
    if (field_ >= kLineFields) return;
    if (Text target = TextOf(field_); target.field) {
      if (length_ < target.width) target.field[length_++] = c;
    } else {
      number_.Put(c);
    }
  }

  FormatRow Finish() {
    EndField();
    int16_t& count = row_.specs[0].tag;
    count = std::clamp<int16_t>(count, 0, kMaxMessageFields);
    return row_;
  }

 private:
  struct Text {
    char* field = nullptr;  // null: the field is a number
    size_t width = 0;
  };

  // Fields by number from 0: name, ISSN tag, ISSN subfields, title tag, title
  // subfields, flag, then tag and text of slots 0 to 5.
  Text TextOf(int field) {
    FormatEntry& e = row_.entry;
    switch (field) {
      case 0: return {e.name, ZEB_NAME_WIDTH};
      case 2: return {e.issnSubfields, ZEB_SUBFIELD_WIDTH};
      case 4: return {e.titleSubfields, ZEB_SUBFIELD_WIDTH};
      case 1: case 3: case 5: return {};
      default:
        if (field % 2 == 1) return {row_.specs[(field - 6) / 2].text, ZEB_SPEC_TEXT_WIDTH - 1};
        return {};
    }
  }

  int16_t* NumberOf(int field) {
    FormatEntry& e = row_.entry;
    switch (field) {
      case 1: return &e.issnTag;
      case 3: return &e.titleTag;
      case 5: return &e.holdingsLink;
      default: return &row_.specs[(field - 6) / 2].tag;
    }
  }

  void EndField() {
    if (field_ >= kLineFields) return;
    if (!TextOf(field_).field) *NumberOf(field_) = Low16(number_.Value());
    ++field_;
    length_ = 0;
    number_ = {};
  }

  FormatRow row_{};
  int field_ = 0;
  size_t length_ = 0;  // characters kept of the current text field
  DecimalReader number_;
  bool ended_ = false;  // a NUL ended the line's content
};

// A character that the file format cannot carry inside a field: the field
// separator, the line end, and Ctrl-Z, which ends a text file when it is read.
bool FitsInField(std::string_view text) { return text.find_first_of(",\r\n\x1a") == std::string_view::npos; }

bool RowFitsInFile(const FormatEntry& e, const MessageFieldSpec specs[ZEB_SPEC_SLOTS]) {
  if (!FitsInField(FieldText(e.name, ZEB_NAME_WIDTH)) ||
      !FitsInField(FieldText(e.issnSubfields, ZEB_SUBFIELD_WIDTH)) ||
      !FitsInField(FieldText(e.titleSubfields, ZEB_SUBFIELD_WIDTH)))
    return false;
  for (int k = 0; k < ZEB_SPEC_SLOTS; ++k)
    if (!FitsInField(FieldText(specs[k].text, ZEB_SPEC_TEXT_WIDTH - 1))) return false;
  return true;
}

// The row as the table keeps it: texts cut to their widths and cleared
// after, message texts terminated, the count within 0..5.
FormatRow NormalizedRow(const FormatEntry& e, const MessageFieldSpec specs[ZEB_SPEC_SLOTS]) {
  FormatRow row;
  SetField(row.entry.name, ZEB_NAME_WIDTH, FieldText(e.name, ZEB_NAME_WIDTH));
  row.entry.issnTag = e.issnTag;
  SetField(row.entry.issnSubfields, ZEB_SUBFIELD_WIDTH, FieldText(e.issnSubfields, ZEB_SUBFIELD_WIDTH));
  row.entry.titleTag = e.titleTag;
  SetField(row.entry.titleSubfields, ZEB_SUBFIELD_WIDTH, FieldText(e.titleSubfields, ZEB_SUBFIELD_WIDTH));
  row.entry.holdingsLink = e.holdingsLink;
  for (int k = 0; k < ZEB_SPEC_SLOTS; ++k) {
    row.specs[k].tag = specs[k].tag;
    SetField(row.specs[k].text, ZEB_SPEC_TEXT_WIDTH, FieldText(specs[k].text, ZEB_SPEC_TEXT_WIDTH - 1));
  }
  row.specs[0].tag = std::clamp<int16_t>(row.specs[0].tag, 0, kMaxMessageFields);
  return row;
}

void PutRow(FormatTable& table, int row, const FormatRow& value) {
  table.rows[row] = value.entry;
  std::copy(std::begin(value.specs), std::end(value.specs), table.specs[row]);
}

bool WriteRows(const std::string& path, const FormatTable& table) {
  TextFile* file = nullptr;
  if (OpenTextFile(path.c_str(), 1, &file) != 0) return false;
  bool ok = true;
  for (int r = 0; r < table.count && ok; ++r) ok = WriteText(file, FormatLine(table.rows[r], table.specs[r])) == 1;
  return CloseFile(file) == 1 && ok;
}

}  // namespace

FormatTable& formatTable() {
  static FormatTable table;
  return table;
}

FormatEntry BuiltInEntry(int row) {
  FormatEntry e{};
  SetField(e.name, ZEB_NAME_WIDTH, row == 0 ? "OCLC Serials Union List" : "USMARC");
  e.issnTag = 22;
  SetField(e.issnSubfields, ZEB_SUBFIELD_WIDTH, "a");
  e.titleTag = 245;
  SetField(e.titleSubfields, ZEB_SUBFIELD_WIDTH, "anp");
  e.holdingsLink = 1;
  return e;
}

void BuiltInSpecs(int, MessageFieldSpec specs[ZEB_SPEC_SLOTS]) {
  struct Slot {
    int16_t tag;
    const char* text;
  } constexpr kSlots[ZEB_SPEC_SLOTS] = {{3, ""}, {852, "abhIt"}, {866, "a"}, {866, "z*"}, {0, ""}, {0, ""}};
  for (int k = 0; k < ZEB_SPEC_SLOTS; ++k) {
    specs[k].tag = kSlots[k].tag;
    SetField(specs[k].text, ZEB_SPEC_TEXT_WIDTH, kSlots[k].text);
  }
}

std::string FormatLine(const FormatEntry& e, const MessageFieldSpec specs[ZEB_SPEC_SLOTS]) {
  std::string line;
  line.reserve(256);
  auto text = [&line](std::string_view t) { line.append(t).push_back(','); };
  auto number = [&line](int16_t n) { line.append(std::to_string(n)).push_back(','); };
  text(FieldText(e.name, ZEB_NAME_WIDTH));
  number(e.issnTag);
  text(FieldText(e.issnSubfields, ZEB_SUBFIELD_WIDTH));
  number(e.titleTag);
  text(FieldText(e.titleSubfields, ZEB_SUBFIELD_WIDTH));
  number(e.holdingsLink);
  for (int k = 0; k < ZEB_SPEC_SLOTS; ++k) {
    number(specs[k].tag);
    text(FieldText(specs[k].text, ZEB_SPEC_TEXT_WIDTH - 1));
  }
  line.push_back('\n');
  return line;
}

std::array<std::optional<FormatRow>, ZEB_MAX_FORMATS> ReadHoldingsLines(const std::string& path) {
  std::array<std::optional<FormatRow>, ZEB_MAX_FORMATS> lines;
  TextFile* file = nullptr;
  if (OpenTextFile(path.c_str(), 0, &file) != 0) return lines;
  char buffer[4096];
  size_t index = 0;
  LineParser parser;
  bool atLineStart = true;
  bool beginsWithNul = false;
  for (int32_t got; index < lines.size() && (got = ReadUpTo(file, sizeof buffer, buffer)) > 0;) {
    for (std::string_view chunk(buffer, static_cast<size_t>(got)); !chunk.empty() && index < lines.size();) {
      size_t lf = chunk.find('\n');
      std::string_view part = chunk.substr(0, lf);
      if (atLineStart && !part.empty()) beginsWithNul = part.front() == '\0';
      atLineStart = atLineStart && part.empty();
      for (char c : part) parser.Put(c);
      if (lf == std::string_view::npos) break;
      if (!beginsWithNul) lines[index] = parser.Finish();
      ++index;
      parser = {};
      atLineStart = true;
      beginsWithNul = false;
      chunk.remove_prefix(lf + 1);
    }
  }
  CloseFile(file);
  return lines;
}

bool WriteHoldingsFile(const std::string& directory, const FormatTable& table) {
  const std::string target = directory + kHoldingsFile;
  const std::string temp = directory + kHoldingsTempFile;
  if (WriteRows(temp, table) && platform::SyncFile(temp) && platform::ReplaceFile(temp, target)) return true;
  // Only a regular file can be ours; whatever else stands there stays.
  if (platform::IsRegularFile(temp)) platform::RemoveFile(temp);
  return false;
}

void LoadFormatTable(const std::string& directory) {
  FormatTable& table = formatTable();
  table = {};
  const std::string path = directory + kHoldingsFile;
  auto lines = ReadHoldingsLines(path);
  for (int i = 0; i < ZEB_MAX_FORMATS; ++i) {
    if (lines[static_cast<size_t>(i)]) {
      PutRow(table, i, *lines[static_cast<size_t>(i)]);
    } else if (i < 2) {
      // Rows 0 and 1 always exist. The file is rewritten with the rows read
      // so far, and read again: from then on it holds nothing past them.
      table.rows[i] = BuiltInEntry(i);
      BuiltInSpecs(i, table.specs[i]);
      table.count = static_cast<int16_t>(i);
      WriteHoldingsFile(directory, table);
      lines = ReadHoldingsLines(path);
    } else {
      break;
    }
    table.count = static_cast<int16_t>(i + 1);
  }
}

std::string FormatName(int row) {
  if (row < 0 || row >= ZEB_MAX_FORMATS) return {};
  return std::string(FieldText(formatTable().rows[row].name, ZEB_NAME_WIDTH));
}

int32_t CopyKnownTypes(FormatEntry* rows) {
  const FormatTable& table = formatTable();
  if (rows) std::copy(table.rows, table.rows + table.count, rows);
  return table.count;
}

int32_t CopyMessageDetails(MessageFieldSpec* specs) {
  const FormatTable& table = formatTable();
  if (!specs) return table.count;
  // Slot 0 of each row is the caller's: the count travels only in the tags.
  for (int r = 0; r < ZEB_MAX_FORMATS; ++r) {
    for (int k = 1; k < ZEB_SPEC_SLOTS; ++k) {
      const MessageFieldSpec& from = table.specs[r][k];
      MessageFieldSpec& to = specs[r * ZEB_SPEC_SLOTS + k];
      to.tag = from.tag;
      // The text up to and including its terminator; the bytes after it stay.
      const size_t length = FieldText(from.text, ZEB_SPEC_TEXT_WIDTH - 1).size();
      std::memcpy(to.text, from.text, length);
      to.text[length] = '\0';
    }
  }
  return table.count;
}

int32_t NextFormatIndex() { return formatTable().count; }

int32_t StoreFormat(int32_t index, const FormatEntry* entry, const MessageFieldSpec* specs) {
  const FormatTable& table = formatTable();
  if (!entry || !specs || index < 0 || index >= ZEB_MAX_FORMATS || index > table.count) return 0;
  if (!RowFitsInFile(*entry, specs)) return 0;
  // The change reaches the table only once the file holds it.
  FormatTable changed = table;
  PutRow(changed, index, NormalizedRow(*entry, specs));
  if (index == changed.count) ++changed.count;
  if (!DataFolderReady() || !WriteHoldingsFile(engine().dataDirectory, changed)) return 0;
  formatTable() = changed;
  return 1;
}

}  // namespace zeb
