// Fuzz target: reading holdings.dat, copying the table out, and storing rows.
//
// The input is the file's bytes. The table loaded from it is compared with
// what the file's rules give, read here on their own: at most 20 lines ending
// in a line feed, a line beginning with NUL or cut off by the file's end being
// missing, rows 0 and 1 always present, 18 comma-separated fields, texts cut
// to their widths, numbers read as atoi reads them and kept in 16 bits, and a
// message field count within 0..5. Then the copy-out calls must leave the
// caller's slots they do not own untouched, and storing a row must either
// refuse it whole or keep it exactly, in memory and through the file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formats.h"
#include "fuzz_support.h"
#include "state.h"

namespace {

using zeb::fuzz::Check;

constexpr int kSlots = ZEB_SPEC_SLOTS;
constexpr size_t kSpecTextChars = ZEB_SPEC_TEXT_WIDTH - 1;

struct Row {
  FormatEntry entry{};
  MessageFieldSpec specs[kSlots]{};
};

bool SameRow(const FormatEntry& a, const MessageFieldSpec* aSpecs, const Row& b) {
  return std::memcmp(&a, &b.entry, sizeof a) == 0 && std::memcmp(aSpecs, b.specs, sizeof b.specs) == 0;
}

void PutText(char* field, size_t width, std::string_view text) {
  std::memset(field, 0, width);
  if (!text.empty()) std::memcpy(field, text.data(), std::min(width, text.size()));
}

std::string_view TextOf(const char* field, size_t width) { return {field, strnlen(field, width)}; }

// One line of the file, without its line feed, as the rules read it.
Row ParseLine(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  auto field = [&fields](size_t i) { return i < fields.size() ? fields[i] : std::string_view(); };
  auto number = [&field](size_t i) { return static_cast<int16_t>(zeb::fuzz::AtoiWrapped16(field(i))); };
  Row row;
  PutText(row.entry.name, ZEB_NAME_WIDTH, field(0));
  row.entry.issnTag = number(1);
  PutText(row.entry.issnSubfields, ZEB_SUBFIELD_WIDTH, field(2));
  row.entry.titleTag = number(3);
  PutText(row.entry.titleSubfields, ZEB_SUBFIELD_WIDTH, field(4));
  row.entry.holdingsLink = number(5);
  for (size_t k = 0; k < kSlots; ++k) {
    row.specs[k].tag = number(6 + 2 * k);
    PutText(row.specs[k].text, ZEB_SPEC_TEXT_WIDTH, field(7 + 2 * k).substr(0, kSpecTextChars));
  }
  row.specs[0].tag = std::clamp<int16_t>(row.specs[0].tag, 0, kSlots - 1);
  return row;
}

Row BuiltIn(int row) {
  Row r;
  PutText(r.entry.name, ZEB_NAME_WIDTH, row == 0 ? "OCLC Serials Union List" : "USMARC");
  r.entry.issnTag = 22;
  PutText(r.entry.issnSubfields, ZEB_SUBFIELD_WIDTH, "a");
  r.entry.titleTag = 245;
  PutText(r.entry.titleSubfields, ZEB_SUBFIELD_WIDTH, "anp");
  r.entry.holdingsLink = 1;
  const std::pair<int16_t, const char*> slots[kSlots] = {{3, ""}, {852, "abhIt"}, {866, "a"}, {866, "z*"}, {0, ""}, {0, ""}};
  for (int k = 0; k < kSlots; ++k) {
    r.specs[k].tag = slots[k].first;
    PutText(r.specs[k].text, ZEB_SPEC_TEXT_WIDTH, slots[k].second);
  }
  return r;
}

// The table that loading the file must give.
std::vector<Row> ExpectedTable(std::string_view bytes) {
  const std::string text = zeb::fuzz::TextModeRead(bytes);
  std::vector<std::string_view> lines;
  for (std::string_view rest = text; lines.size() < ZEB_MAX_FORMATS;) {
    const size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) break;
    lines.push_back(rest.substr(0, lf));
    rest.remove_prefix(lf + 1);
  }
  auto present = [&lines](size_t i) { return i < lines.size() && !lines[i].starts_with('\0'); };
  // A missing row 0 or 1 has the file rewritten with the rows before it, which ends the table at row 2.
  if (!present(0)) return {BuiltIn(0), BuiltIn(1)};
  if (!present(1)) return {ParseLine(lines[0]), BuiltIn(1)};
  std::vector<Row> rows;
  for (size_t i = 0; present(i); ++i) rows.push_back(ParseLine(lines[i]));
  return rows;
}

// A text holdings.dat can carry: no field separator, line end or Ctrl-Z.
bool Storable(std::string_view text) { return text.find_first_of(",\r\n\x1a") == std::string_view::npos; }

bool Storable(const FormatEntry& e, const MessageFieldSpec* specs) {
  bool ok = Storable(TextOf(e.name, ZEB_NAME_WIDTH)) && Storable(TextOf(e.issnSubfields, ZEB_SUBFIELD_WIDTH)) &&
            Storable(TextOf(e.titleSubfields, ZEB_SUBFIELD_WIDTH));
  for (int k = 0; k < kSlots; ++k) ok = ok && Storable(TextOf(specs[k].text, kSpecTextChars));
  return ok;
}

// A row as the table keeps it once stored.
Row Kept(const FormatEntry& e, const MessageFieldSpec* specs) {
  Row r;
  PutText(r.entry.name, ZEB_NAME_WIDTH, TextOf(e.name, ZEB_NAME_WIDTH));
  r.entry.issnTag = e.issnTag;
  PutText(r.entry.issnSubfields, ZEB_SUBFIELD_WIDTH, TextOf(e.issnSubfields, ZEB_SUBFIELD_WIDTH));
  r.entry.titleTag = e.titleTag;
  PutText(r.entry.titleSubfields, ZEB_SUBFIELD_WIDTH, TextOf(e.titleSubfields, ZEB_SUBFIELD_WIDTH));
  r.entry.holdingsLink = e.holdingsLink;
  for (int k = 0; k < kSlots; ++k) {
    r.specs[k].tag = specs[k].tag;
    PutText(r.specs[k].text, ZEB_SPEC_TEXT_WIDTH, TextOf(specs[k].text, kSpecTextChars));
  }
  r.specs[0].tag = std::clamp<int16_t>(r.specs[0].tag, 0, kSlots - 1);
  return r;
}

std::vector<Row> TableRows() {
  const zeb::FormatTable& table = zeb::formatTable();
  std::vector<Row> rows(static_cast<size_t>(table.count));
  for (size_t r = 0; r < rows.size(); ++r) {
    rows[r].entry = table.rows[r];
    std::copy(table.specs[r], table.specs[r] + kSlots, rows[r].specs);
  }
  return rows;
}

bool SameTable(const std::vector<Row>& rows) {
  const zeb::FormatTable& table = zeb::formatTable();
  if (table.count != static_cast<int16_t>(rows.size())) return false;
  for (size_t r = 0; r < rows.size(); ++r)
    if (!SameRow(table.rows[r], table.specs[r], rows[r])) return false;
  return true;
}

void CheckCopyOut() {
  const zeb::FormatTable& table = zeb::formatTable();
  constexpr unsigned char kUntouched = 0xA5;
  FormatEntry rows[ZEB_MAX_FORMATS];
  std::memset(rows, kUntouched, sizeof rows);
  Check(zeb::CopyKnownTypes(rows) == table.count, "GetKnownTypes answers another count");
  for (int r = 0; r < ZEB_MAX_FORMATS; ++r) {
    if (r < table.count) {
      Check(std::memcmp(&rows[r], &table.rows[r], sizeof rows[r]) == 0, "GetKnownTypes copies a row wrongly");
    } else {
      FormatEntry untouched;
      std::memset(&untouched, kUntouched, sizeof untouched);
      Check(std::memcmp(&rows[r], &untouched, sizeof untouched) == 0, "GetKnownTypes writes past the rows in use");
    }
  }

  MessageFieldSpec specs[ZEB_MAX_FORMATS * kSlots];
  std::memset(specs, kUntouched, sizeof specs);
  Check(zeb::CopyMessageDetails(specs) == table.count, "GetMessageDetails answers another count");
  MessageFieldSpec untouched;
  std::memset(&untouched, kUntouched, sizeof untouched);
  for (int r = 0; r < ZEB_MAX_FORMATS; ++r) {
    const MessageFieldSpec* got = specs + r * kSlots;
    Check(std::memcmp(&got[0], &untouched, sizeof untouched) == 0, "GetMessageDetails writes a count slot");
    for (int k = 1; k < kSlots; ++k) {
      const MessageFieldSpec& from = table.specs[r][k];
      const size_t length = strnlen(from.text, kSpecTextChars);
      Check(got[k].tag == from.tag, "GetMessageDetails copies a tag wrongly");
      Check(std::memcmp(got[k].text, from.text, length) == 0 && got[k].text[length] == '\0',
            "GetMessageDetails copies a text wrongly");
      Check(std::memcmp(got[k].text + length + 1, untouched.text + length + 1, ZEB_SPEC_TEXT_WIDTH - length - 1) == 0,
            "GetMessageDetails writes past a text's terminator");
    }
  }
}

// Stores the row at index and checks the answer, the table and the file.
void CheckStore(int index, const FormatEntry& entry, const MessageFieldSpec* specs) {
  const std::string& dir = zeb::engine().engineDirectory;
  std::vector<Row> expected = TableRows();
  const bool room = index < static_cast<int>(expected.size()) || expected.size() < ZEB_MAX_FORMATS;
  const bool stored = room && Storable(entry, specs);
  const std::string fileBefore = zeb::fuzz::ReadFile(dir + "holdings.dat");
  Check(zeb::StoreFormat(index, &entry, specs) == (stored ? 1 : 0), "SaveFormat answers wrongly");
  if (stored) {
    const Row kept = Kept(entry, specs);
    if (index == static_cast<int>(expected.size()))
      expected.push_back(kept);
    else
      expected[static_cast<size_t>(index)] = kept;
  } else {
    Check(zeb::fuzz::ReadFile(dir + "holdings.dat") == fileBefore, "a refused SaveFormat changes the file");
  }
  Check(SameTable(expected), "SaveFormat leaves another table than it was given");
  zeb::LoadFormatTable(dir);
  Check(SameTable(expected), "holdings.dat does not give back the table that was stored");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zeb::fuzz::LoadEngineOnce();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& dir = zeb::engine().engineDirectory;
  zeb::fuzz::WriteFile(dir + "holdings.dat", bytes);

  zeb::LoadFormatTable(dir);
  const std::vector<Row> expected = ExpectedTable(bytes);
  Check(SameTable(expected), "the loaded table differs from the file's rules");
  CheckCopyOut();

  // A row as loaded, stored again at its place.
  const int count = zeb::formatTable().count;
  const int again = static_cast<int>(size % static_cast<size_t>(count));
  const zeb::FormatTable& table = zeb::formatTable();
  const FormatEntry entry = table.rows[again];
  MessageFieldSpec specs[kSlots];
  std::copy(table.specs[again], table.specs[again] + kSlots, specs);
  CheckStore(again, entry, specs);

  // The input's first bytes as a row from the program, at a row in use or the next one.
  unsigned char raw[sizeof(FormatEntry) + sizeof specs] = {};
  std::memcpy(raw, data, std::min(size, sizeof raw));
  FormatEntry rawEntry;
  MessageFieldSpec rawSpecs[kSlots];
  std::memcpy(&rawEntry, raw, sizeof rawEntry);
  std::memcpy(rawSpecs, raw + sizeof rawEntry, sizeof rawSpecs);
  const int index = static_cast<int>(size % static_cast<size_t>(zeb::formatTable().count + 1));
  CheckStore(index, rawEntry, rawSpecs);
  return 0;
}
