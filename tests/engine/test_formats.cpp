// The format table: the lines of holdings.dat, loading, the copy-out calls
// and SaveFormat, including the cases where the file cannot take a change.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats.h"
#include "loaded_engine.h"
#include "numbers.h"
#include "scratch_folder.h"
#include "state.h"
#include "textfile.h"

namespace fs = std::filesystem;
using namespace zeb;
using namespace std::string_literals;

namespace {

const std::string kOclcLine = "OCLC Serials Union List,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\r\n";
const std::string kUsmarcLine = "USMARC,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\r\n";

// Reads the name up to its first NUL but never past the array, so a name filling every byte with
// no terminator still comes back whole.
std::string Name(const FormatEntry& e) { return {e.name, strnlen(e.name, sizeof e.name)}; }
// Does the same as Name for a subfield array; Make may fill all of it and leave no terminator.
std::string Sub(const char (&field)[ZEB_SUBFIELD_WIDTH]) { return {field, strnlen(field, sizeof field)}; }

// A row of the file format as text, for building entries and checking rows.
struct Row {
  std::string name;
  // The defaults give the built-in USMARC row, so a case need only state the fields in which it
  // differs from that row.
  int16_t issnTag = 22;
  std::string issnSub = "a";
  int16_t titleTag = 245;
  std::string titleSub = "anp";
  int16_t link = 1;
  // Slot 0 is the count slot: its tag is the number of message fields, which the parser and
  // StoreFormat keep between 0 and 5, and its text is normally empty. Slots 1 to 5 are tag and
  // text pairs.
  std::vector<std::pair<int16_t, std::string>> slots = {{3, ""}, {852, "abhIt"}, {866, "a"}, {866, "z*"}, {0, ""}, {0, ""}};
};

// Copies each text into its fixed array, cut at the array's width (30 for the name, 6 for
// subfields, 24 for message texts), with no terminator added. Cutting here, rather than by the
// engine, is what lets a case hand the engine a 24-byte text or a full name.
FormatRow Make(const Row& r) {
  FormatRow row;
  std::memcpy(row.entry.name, r.name.data(), std::min(r.name.size(), sizeof row.entry.name));
  row.entry.issnTag = r.issnTag;
  std::memcpy(row.entry.issnSubfields, r.issnSub.data(), std::min(r.issnSub.size(), size_t{6}));
  row.entry.titleTag = r.titleTag;
  std::memcpy(row.entry.titleSubfields, r.titleSub.data(), std::min(r.titleSub.size(), size_t{6}));
  row.entry.holdingsLink = r.link;
  // Fills as many spec slots as the Row lists; every Row in these tests lists six.
  for (size_t k = 0; k < r.slots.size(); ++k) {
    row.specs[k].tag = r.slots[k].first;
    std::memcpy(row.specs[k].text, r.slots[k].second.data(), std::min(r.slots[k].second.size(), size_t{24}));
  }
  return row;
}

// Compares one stored row with the expected Row, naming the case in every failure message.
void ExpectRow(const FormatEntry& e, const MessageFieldSpec* s, const Row& want, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(Name(e), want.name);
  EXPECT_EQ(e.issnTag, want.issnTag);
  EXPECT_EQ(Sub(e.issnSubfields), want.issnSub);
  EXPECT_EQ(e.titleTag, want.titleTag);
  EXPECT_EQ(Sub(e.titleSubfields), want.titleSub);
  EXPECT_EQ(e.holdingsLink, want.link);
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(s[k].tag, want.slots[k].first) << "slot " << k;
    // Byte 23 must be NUL, so a stored message text holds at most 23 characters even where 24 were
    // given, as the save test shows.
    EXPECT_EQ(s[k].text[23], '\0') << "slot " << k;
    EXPECT_EQ(std::string(s[k].text), want.slots[k].second) << "slot " << k;
  }
}

// Rows 0 and 1 of a fresh table differ only in name.
Row Oclc() { return {.name = "OCLC Serials Union List"}; }
Row Usmarc() { return {.name = "USMARC"}; }

// The engine's state with a table loaded from a scratch folder.
class FormatTableTest : public ::testing::Test {
 protected:
  // The engine state and the format table are process-wide, so each test starts from empty values.
  // Both directories point at the scratch folder, which makes load and save read and write
  // holdings.dat there.
  void SetUp() override {
    engine() = {};
    formatTable() = {};
    engine().engineDirectory = engine().dataDirectory = folder.dir();
  }
  void Load() { LoadFormatTable(folder.dir()); }
  // Returns StoreFormat's answer: 1 when the row was stored and the file rewritten, 0 when either
  // was refused or failed.
  int Save(int index, const Row& r) {
    FormatRow row = Make(r);
    return StoreFormat(index, &row.entry, row.specs);
  }
  std::string File() const { return folder.Read("holdings.dat"); }

  ScratchFolder folder;
};

// One line as the engine reads it from holdings.dat.
FormatRow ParseLine(std::string_view line) {
  ScratchFolder folder;
  folder.Write("holdings.dat", std::string(line) + "\r\n");
  const auto lines = ReadHoldingsLines(folder.dir() + "holdings.dat");
  // On failure, only the first 40 characters are shown, because some lines run to megabytes.
  EXPECT_TRUE(lines[0]) << line.substr(0, 40);
  // An absent line yields an empty row, so the later comparisons still run and report field by
  // field.
  return lines[0].value_or(FormatRow{});
}

}  // namespace

// --- lines -------------------------------------------------------------------

TEST(FormatLine, ParsesFieldsByEveryComma) {
  // Thirty characters fill the name array exactly, so the case shows that a full name keeps its
  // last byte.
  const std::string name30(30, 'N');
  // Forty characters exceed every text field: subfields are cut to 6 and message texts to 23.
  const std::string long40(40, 'x');
  struct Case {
    const char* what;
    std::string line;
    Row want;
  } cases[] = {
      {"built-in row", "USMARC,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,", Usmarc()},
      {"empty ISSN subfields keep later fields in place", "X,22,,245,anp,1,0,,0,,0,,0,,0,,0,,",
       {.name = "X", .issnSub = "", .slots = {{0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}}},
      {"fewer than 18 fields: the rest empty", "Short,22,a,245",
       {.name = "Short", .titleSub = "", .link = 0, .slots = {{0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}}},
      {"empty line", "", {.name = "", .issnTag = 0, .issnSub = "", .titleTag = 0, .titleSub = "", .link = 0,
                          .slots = {{0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}}},
      {"name of 30 kept whole, longer texts cut",
       name30 + "," + "22," + long40 + ",245," + long40 + ",1,1," + long40 + ",852," + long40 + ",0,,0,,0,,0,,",
       {.name = name30, .issnSub = "xxxxxx", .titleSub = "xxxxxx",
        .slots = {{1, std::string(23, 'x')}, {852, std::string(23, 'x')}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}}},
      {"name over 30 cut", std::string(31, 'a') + "b,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,",
       {.name = std::string(30, 'a')}},
      {"count above 5 kept to 5", "C,22,a,245,anp,1,9,,1,a,2,b,3,c,4,d,5,e,6,f,7,g,",
       {.name = "C", .slots = {{5, ""}, {1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}}}},
      {"negative count kept to 0", "C,22,a,245,anp,1,-2,,852,abhIt,866,a,866,z*,0,,0,,",
       {.name = "C", .slots = {{0, ""}, {852, "abhIt"}, {866, "a"}, {866, "z*"}, {0, ""}, {0, ""}}}},
      {"numbers read as decimal conversion reads them", "N, 22,a,+245x,anp,-1,3,,40000,abhIt,junk,a,866,z*,0,,0,,",
       {.name = "N", .titleTag = 245, .link = -1,
        .slots = {{3, ""}, {-25536, "abhIt"}, {0, "a"}, {866, "z*"}, {0, ""}, {0, ""}}}},
      {"a NUL ends the line's content", "Nul,22,a,2\0" "45,anp,1,3,,852,abhIt,"s,
       {.name = "Nul", .titleTag = 2, .titleSub = "", .link = 0, .slots = {{0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}}},
      {"binary bytes kept in texts", "\x01\xff\x7f,22,\x1b,245,anp,1,0,,0,,0,,0,,0,,0,,",
       {.name = "\x01\xff\x7f", .issnSub = "\x1b", .slots = {{0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}}},
  };
  // ParseLine adds the CR LF, so no case line carries a line end of its own.
  for (const Case& c : cases) {
    FormatRow row = ParseLine(c.line);
    ExpectRow(row.entry, row.specs, c.want, c.what);
  }
}

TEST(FormatLine, ToleratesALineOfAnyLength) {
  // Each padding run is 1,048,576 bytes. The blanks before 22 are skipped by the number
  // conversion, as the " 22" case above shows.
  std::string line = "Long," + std::string(1 << 20, ' ') + "22,a," + std::string(1 << 20, '9') + ",anp,1,";
  // About a million extra commas lie far beyond the eighteen fields, and those fields are ignored.
  line += std::string(1 << 20, ',');
  FormatRow row = ParseLine(line);
  EXPECT_EQ(Name(row.entry), "Long");
  EXPECT_EQ(row.entry.issnTag, 22);
  // The expected tag is worked out through the same AtoiView and narrowing to int16_t, so the test
  // pins agreement with the conversion, not a particular number.
  EXPECT_EQ(row.entry.titleTag, static_cast<int16_t>(AtoiView(std::string(1 << 20, '9'))));
  EXPECT_EQ(row.entry.holdingsLink, 1);
}

TEST(FormatLine, WritesEighteenFieldsEachWithAComma) {
  FormatRow usmarc = Make(Usmarc());
  // Six row fields plus six tag and text pairs make eighteen fields, each followed by a comma, and
  // FormatLine ends with a lone LF, where the file itself holds CR LF.
  EXPECT_EQ(FormatLine(usmarc.entry, usmarc.specs), "USMARC,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\n");

  // Texts filling their fields with no terminator are written whole, and
  // every row written reads back as the same row.
  Row full{.name = std::string(30, 'N'), .issnTag = -32768, .issnSub = "abcdef", .titleTag = 32767,
           .titleSub = "uvwxyz", .link = -1,
           .slots = {{5, ""}, {1, std::string(23, 'a')}, {-2, "b*"}, {3, ""}, {4, "d"}, {5, "e"}}};
  // This row tests the extremes: int16_t minimum and maximum, subfields of six bytes with no
  // terminator, a 30-byte name and a 23-character text.
  FormatRow row = Make(full);
  std::string line = FormatLine(row.entry, row.specs);
  EXPECT_EQ(line, std::string(30, 'N') + ",-32768,abcdef,32767,uvwxyz,-1,5,,1," + std::string(23, 'a') +
                      ",-2,b*,3,,4,d,5,e,\n");
  // The trailing LF is dropped because ParseLine appends its own CR LF.
  FormatRow back = ParseLine(std::string_view(line).substr(0, line.size() - 1));
  ExpectRow(back.entry, back.specs, full, "read back");
}

// A "-" name marks an index with no row. Both CR LF and a lone LF end a line. A line with no line
// end is absent, a leading NUL makes only that line absent while later lines still read, and
// Ctrl-Z ends everything after it.
TEST(HoldingsLines, ALineNeedsItsLineFeedAndNoLeadingNul) {
  ScratchFolder folder;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;  // "-" where the line is missing
  } cases[] = {
      {"CR LF and LF alone", "A,\r\nB,\nC,\r\n", {"A", "B", "C", "-"}},
      {"last line without line end", "A,\r\nB,", {"A", "-"}},
      {"line beginning with NUL", "A,\r\n\0B,\r\nC,\r\n"s, {"A", "-", "C", "-"}},
      {"empty line is present", "\r\nB,\r\n", {"", "B", "-"}},
      {"Ctrl-Z ends the file", "A,\r\nB,\x1a\r\nC,\r\n", {"A", "-"}},
      {"empty file", "", {"-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("holdings.dat", c.bytes);
    auto lines = ReadHoldingsLines(folder.dir() + "holdings.dat");
    for (size_t i = 0; i < c.names.size(); ++i) {
      if (c.names[i] == "-") {
        // EXPECT_FALSE on the optional means no row was produced for that index.
        EXPECT_FALSE(lines[i]) << "line " << i;
      } else {
        ASSERT_TRUE(lines[i]) << "line " << i;
        EXPECT_EQ(Name(lines[i]->entry), c.names[i]) << "line " << i;
      }
    }
  }
  // A file that cannot be opened gives every index empty, not an error.
  auto none = ReadHoldingsLines(folder.dir() + "absent.dat");
  for (const auto& line : none) EXPECT_FALSE(line);
}

TEST(HoldingsLines, ReadsTwentyLinesOfAnyLength) {
  ScratchFolder folder;
  std::string bytes;
  for (int i = 0; i < 25; ++i) {
    bytes += 'R';
    bytes += std::to_string(i);
    bytes += ',';
    bytes.append(i == 3 ? 100000 : 0, 'x');
    bytes += "\r\n";
  }
  folder.Write("holdings.dat", bytes);
  auto lines = ReadHoldingsLines(folder.dir() + "holdings.dat");
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(lines[i]) << i;
    EXPECT_EQ(Name(lines[i]->entry), std::string("R").append(std::to_string(i)));
  }
}

// --- loading -----------------------------------------------------------------

TEST_F(FormatTableTest, FirstLoadInAnEmptyFolderWritesOneLine) {
  Load();
  // A fresh table has two rows, yet the file receives only row 0's line. Row 1 reaches the file
  // only with the first save.
  EXPECT_EQ(NextFormatIndex(), 2);
  ExpectRow(formatTable().rows[0], formatTable().specs[0], Oclc(), "row 0");
  ExpectRow(formatTable().rows[1], formatTable().specs[1], Usmarc(), "row 1");
  EXPECT_EQ(File(), kOclcLine);
  EXPECT_EQ(FormatName(0), "OCLC Serials Union List");
  // Indexes outside the table, at 20 or below 0, give an empty name rather than failing.
  EXPECT_EQ(FormatName(20), "");
  EXPECT_EQ(FormatName(-1), "");
}

TEST_F(FormatTableTest, LoadCompletesRowsZeroAndOneAndStopsAtTheFirstMissingLine) {
  // This is a complete 18-field line ending in CR LF, unlike the built-in rows in every field but
  // the ISSN.
  const std::string own = "Own,20,b,210,a,0,1,,866,a,0,,0,,0,,0,,\r\n";
  const Row ownRow{.name = "Own", .issnTag = 20, .issnSub = "b", .titleTag = 210, .titleSub = "a", .link = 0,
                   .slots = {{1, ""}, {866, "a"}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}};
  std::string twentyTwo;
  // Twenty-two copies exceed the table's twenty rows.
  for (int i = 0; i < 22; ++i) twentyTwo += own;
  struct Case {
    const char* what;
    std::string file;
    int count;
    std::string fileAfter;
  } cases[] = {
      {"one line: row 1 built in, file keeps row 0 only", own, 2, own},
      {"unterminated single line is missing", "Own,20,b,", 2, kOclcLine},
      {"three lines, LF alone: untouched", "A,\nB,\nC,\n", 3, "A,\nB,\nC,\n"},
      {"last line without line end not loaded", own + own + "C,22,", 2, own + own + "C,22,"},
      {"more than 20 lines: 20 rows", twentyTwo, 20, twentyTwo},
  };
  // Each case loads again into the same table, so a case also checks that rows from the previous
  // case do not linger in the count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("holdings.dat", c.file);
    Load();
    EXPECT_EQ(NextFormatIndex(), c.count);
    EXPECT_EQ(File(), c.fileAfter);
  }
  // With one line present, row 0 comes from the file and row 1 is filled from the built-in USMARC
  // row.
  folder.Write("holdings.dat", own);
  Load();
  ExpectRow(formatTable().rows[0], formatTable().specs[0], ownRow, "own row 0");
  ExpectRow(formatTable().rows[1], formatTable().specs[1], Usmarc(), "built-in row 1");
}

TEST_F(FormatTableTest, LoadInAFolderThatCannotBeWrittenStillHasTwoRows) {
  // This folder does not exist. Load must still give both built-in rows, and it must not create
  // the folder in order to write holdings.dat.
  engine().engineDirectory = engine().dataDirectory = folder.dir() + "absent/";
  LoadFormatTable(engine().engineDirectory);
  EXPECT_EQ(NextFormatIndex(), 2);
  ExpectRow(formatTable().rows[1], formatTable().specs[1], Usmarc(), "row 1");
  EXPECT_FALSE(fs::exists(folder.path() / "absent"));
}

// --- copying out -------------------------------------------------------------

TEST_F(FormatTableTest, CopiesLeaveTheCallersOtherBytesAlone) {
  Load();
  // After the save at index 2 the table holds three rows, so CopyKnownTypes must answer 3.
  ASSERT_EQ(Save(2, {.name = "Third", .slots = {{1, ""}, {852, "a"}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}}), 1);

  // The buffer is filled with 0xAB so that any byte the copy writes beyond the three rows in use
  // shows up.
  std::vector<unsigned char> rows(sizeof(FormatEntry) * 20, 0xAB);
  EXPECT_EQ(CopyKnownTypes(reinterpret_cast<FormatEntry*>(rows.data())), 3);
  auto* entries = reinterpret_cast<FormatEntry*>(rows.data());
  EXPECT_EQ(Name(entries[2]), "Third");
  for (size_t b = 3 * sizeof(FormatEntry); b < rows.size(); ++b) ASSERT_EQ(rows[b], 0xAB) << b;

  // A buffer of 120 specs holds 20 rows of six slots each.
  std::vector<unsigned char> bytes(sizeof(MessageFieldSpec) * 120, 0xAB);
  auto* specs = reinterpret_cast<MessageFieldSpec*>(bytes.data());
  EXPECT_EQ(CopyMessageDetails(specs), 3);
  for (int r = 0; r < 20; ++r) {
    SCOPED_TRACE(r);
    // 156 is six slots of 26 bytes each, the spec size assumed here (a 2-byte tag and a 24-byte
    // text). slot0 is the start of row r's count slot.
    const unsigned char* slot0 = bytes.data() + r * 156;
    // The count slot is never written, in any row.
    for (int b = 0; b < 26; ++b) ASSERT_EQ(slot0[b], 0xAB) << "count slot byte " << b;
    // Slots 1 to 5 are written for all 20 rows, including rows not in use, whose entries are zero
    // tags and empty texts.
    for (int k = 1; k < 6; ++k) {
      const MessageFieldSpec& got = specs[r * 6 + k];
      EXPECT_EQ(got.tag, formatTable().specs[r][k].tag);
      size_t length = std::strlen(formatTable().specs[r][k].text);
      EXPECT_EQ(std::string(got.text), formatTable().specs[r][k].text);
      // Bytes after the terminator are the caller's.
      for (size_t b = length + 1; b < 24; ++b) ASSERT_EQ(static_cast<unsigned char>(got.text[b]), 0xAB);
    }
  }
  // Row 1 is the built-in USMARC row, with slot 1 holding 852 and slot 3 holding "z*". Row 2 is
  // "Third", whose slot 2 is empty.
  EXPECT_EQ(specs[1 * 6 + 1].tag, 852);
  EXPECT_STREQ(specs[1 * 6 + 3].text, "z*");
  EXPECT_EQ(specs[2 * 6 + 2].tag, 0);
  EXPECT_EQ(specs[5 * 6 + 1].tag, 0);  // a row not in use
  EXPECT_STREQ(specs[5 * 6 + 1].text, "");
}

// --- SaveFormat --------------------------------------------------------------

TEST_F(FormatTableTest, SaveReplacesOrAddsAndRewritesTheWholeFile) {
  Load();
  // Index 0 is below the count, so the save replaces row 0. Index equal to NextFormatIndex adds a
  // row, and a higher index is refused.
  ASSERT_EQ(Save(0, {.name = "Abc"}), 1);
  EXPECT_EQ(FormatName(0), "Abc");
  // The old name "OCLC Serials Union List" was longer; every byte after "Abc" must be cleared so
  // that no tail of it survives.
  for (size_t b = 3; b < 30; ++b) EXPECT_EQ(formatTable().rows[0].name[b], '\0') << b;
  // Row 1 reaches the file with the first save.
  EXPECT_EQ(File(), "Abc,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\r\n" + kUsmarcLine);

  // This row combines a full 30-byte name with a 24-byte message text that StoreFormat cuts to 23.
  Row added{.name = std::string(30, 'L'), .slots = {{2, ""}, {866, std::string(24, 'q')}, {852, "ab"}, {0, ""}, {0, ""}, {0, ""}}};
  ASSERT_EQ(Save(NextFormatIndex(), added), 1);
  EXPECT_EQ(NextFormatIndex(), 3);
  added.slots[1].second = std::string(23, 'q');  // the first 23 characters
  ExpectRow(formatTable().rows[2], formatTable().specs[2], added, "in memory");

  // What was written loads back the same.
  const std::string written = File();
  // Clearing the table before loading proves the rows come from the file. The unchanged bytes then
  // show that a load of three good lines does not rewrite the file.
  formatTable() = {};
  Load();
  EXPECT_EQ(NextFormatIndex(), 3);
  ExpectRow(formatTable().rows[2], formatTable().specs[2], added, "loaded again");
  EXPECT_EQ(File(), written);
}

TEST_F(FormatTableTest, SaveKeepsTheCountSlotWithinFive) {
  Load();
  // A count of 40 is stored as 5, and below, a count of -1 is stored as 0.
  ASSERT_EQ(Save(1, {.name = "M", .slots = {{40, ""}, {1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}}}), 1);
  EXPECT_EQ(formatTable().specs[1][0].tag, 5);
  ASSERT_EQ(Save(1, {.name = "M", .slots = {{-1, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}}), 1);
  EXPECT_EQ(formatTable().specs[1][0].tag, 0);
}

TEST_F(FormatTableTest, RefusedSavesChangeNeitherTableNorFile) {
  Load();
  // Rows 2 to 19 are each added at the current count, filling all twenty rows.
  for (int i = 2; i < 20; ++i) ASSERT_EQ(Save(i, {.name = "Row" + std::to_string(i)}), 1);
  ASSERT_EQ(NextFormatIndex(), 20);
  formatTable().count = 5;  // room to add, for the cases that are not about a full table
  // This save rewrites the file with five rows, so the file and the snapshot taken below agree at
  // count 5.
  ASSERT_EQ(Save(4, {.name = "Row4"}), 1);
  const std::string file = File();
  const FormatTable before = formatTable();

  // This is a valid row, so the two null-argument calls below are refused for the null alone.
  FormatRow ok = Make({.name = "Fine"});
  struct Case {
    const char* what;
    int index;
    Row row;
  } cases[] = {
      {"index above count", 6, {.name = "Gap"}},
      {"negative index", -1, {.name = "Neg"}},
      {"index 20", 20, {.name = "Twenty"}},
      {"comma in name", 1, {.name = "A,B"}},
      {"line feed in name", 1, {.name = "A\nB"}},
      {"carriage return in name", 1, {.name = "A\rB"}},
      {"Ctrl-Z in name", 1, {.name = "A\x1a" "B"}},
      {"comma in ISSN subfields", 1, {.name = "S", .issnSub = "a,"}},
      {"line feed in title subfields", 1, {.name = "S", .titleSub = "\n"}},
      {"comma in a message text", 1, {.name = "S", .slots = {{1, ""}, {852, "a,b"}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}}},
      {"line feed in the count slot text", 1, {.name = "S", .slots = {{0, "\n"}, {0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Save(c.index, c.row), 0);
  }
  EXPECT_EQ(StoreFormat(1, nullptr, ok.specs), 0);
  EXPECT_EQ(StoreFormat(1, &ok.entry, nullptr), 0);

  // A byte-for-byte comparison of the whole table catches partial writes into any row, not just
  // the target one.
  EXPECT_EQ(std::memcmp(&before, &formatTable(), sizeof before), 0);
  EXPECT_EQ(File(), file);

  formatTable().count = 20;
  // With all twenty rows in use, adding at index 20 is refused and the count stays 20.
  EXPECT_EQ(Save(20, {.name = "Full"}), 0);
  EXPECT_EQ(NextFormatIndex(), 20);

  // A comma in the 24th byte of a message text is past what is kept: no obstacle.
  EXPECT_EQ(Save(3, {.name = "W", .slots = {{1, ""}, {852, std::string(23, 'a') + ","}, {0, ""}, {0, ""}, {0, ""}, {0, ""}}}), 1);
  EXPECT_STREQ(formatTable().specs[3][1].text, std::string(23, 'a').c_str());
}

TEST_F(FormatTableTest, AFailedWriteAnswersZeroAndKeepsTableAndFile) {
  Load();
  ASSERT_EQ(Save(2, {.name = "Kept"}), 1);
  const std::string file = File();
  const FormatTable before = formatTable();
  struct Case {
    const char* what;
    // A directory is created at the path where the save must write a file, which makes that write
    // fail.
    const char* directory;  // a folder standing where a file must go
  } cases[] = {{"temporary file", "holdings.dat.tmp/inside"}, {"holdings.dat", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.directory) {
      fs::create_directories(folder.path() / c.directory);
      // Both a replacement and an addition must fail without changing the file.
      EXPECT_EQ(Save(0, {.name = "Lost"}), 0);
      EXPECT_EQ(Save(3, {.name = "Lost"}), 0);
      EXPECT_EQ(File(), file);
      // The blocking directory is removed so the second case meets only its own obstacle.
      fs::remove_all(folder.path() / "holdings.dat.tmp");
    } else {
      fs::remove(folder.path() / "holdings.dat");
      fs::create_directories(folder.path() / "holdings.dat" / "inside");
      EXPECT_EQ(Save(0, {.name = "Lost"}), 0);
      // A save that fails at the final step must not leave its temporary file behind.
      EXPECT_FALSE(fs::exists(folder.path() / "holdings.dat.tmp"));
      EXPECT_TRUE(fs::is_directory(folder.path() / "holdings.dat" / "inside"));
    }
    EXPECT_EQ(std::memcmp(&before, &formatTable(), sizeof before), 0);
    // Neither failed addition may raise the count from 3.
    EXPECT_EQ(NextFormatIndex(), 3);
  }
  // With the folder gone, no file can be written at all, and the save must still answer 0 and
  // leave the table alone.
  engine().engineDirectory = engine().dataDirectory = folder.dir() + "absent/";
  EXPECT_EQ(Save(0, {.name = "Lost"}), 0);
  EXPECT_EQ(std::memcmp(&before, &formatTable(), sizeof before), 0);
}

TEST_F(FormatTableTest, ADiskThatFillsWhileSavingLeavesThePreviousFileWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device that fails every write";
#endif
  // On Windows the skip above has already returned. Elsewhere, the test runs only where /dev/full
  // exists.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no device here that fails every write";
  Load();
  ASSERT_EQ(Save(2, {.name = "Kept"}), 1);
  const std::string file = File();
  const FormatTable before = formatTable();
  // The new table is written where every write fails for want of space.
  fs::create_symlink("/dev/full", folder.path() / "holdings.dat.tmp");
  EXPECT_EQ(Save(3, {.name = "Lost"}), 0);
  EXPECT_EQ(File(), file);
  EXPECT_EQ(std::memcmp(&before, &formatTable(), sizeof before), 0);
}

#ifndef _WIN32
// A save whose last step, putting the new table in place, fails (here a
// holdings.dat that may not be replaced) leaves the old table whole and
// readable, and no part of the new one; a save that succeeds keeps the
// file's mode.
TEST_F(FormatTableTest, ASaveStoppedBeforeTheNewTableIsInPlaceLeavesTheOldOne) {
  Load();
  ASSERT_EQ(Save(2, {.name = "Kept"}), 1);
  const std::string path = (folder.path() / "holdings.dat").string();
  // Setting mode 0640 first means a save that rebuilt the file with default permissions would show
  // up in the mode check.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(Save(3, {.name = "Also kept"}), 1);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  const std::string file = File();
  const FormatTable before = formatTable();
  // The flag ioctls need a descriptor; read-only access is enough to set the flag.
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  // The flag is read and then set only if reading succeeded. Setting it commonly fails without the
  // privilege for it or on file systems without the flag, so the test is skipped then.
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
    ::close(fd);
    GTEST_SKIP() << "holdings.dat cannot be made immutable here";
  }
  EXPECT_EQ(Save(4, {.name = "Lost"}), 0);
  // The flag is cleared again so that the scratch folder can be removed afterwards.
  flags &= ~FS_IMMUTABLE_FL;
  ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  ::close(fd);
  EXPECT_EQ(File(), file);
  EXPECT_FALSE(fs::exists(folder.path() / "holdings.dat.tmp"));
  EXPECT_EQ(std::memcmp(&before, &formatTable(), sizeof before), 0);
  // The old table reads as it was.
  Load();
  // Loading the untouched file must rebuild exactly the table held before the refused save.
  EXPECT_EQ(std::memcmp(&before, &formatTable(), sizeof before), 0);
}
#endif

// --- through the library -----------------------------------------------------

TEST(FormatExports, SavedRowsOutliveTheLoadInTheLibrarysFolder) {
  std::string saved;
  {
    // The library loads in a folder of its own, with no holdings.dat, so its first load writes row
    // 0's line only.
    LoadedEngine e;
    EXPECT_EQ(e.GetNextIndex(), 2);
    EXPECT_EQ(e.files("holdings.dat"), kOclcLine);
    FormatRow row = Make({.name = "Mine", .titleTag = 210, .link = 0});
    // The first save also writes the built-in row 1, which is why the file below holds three
    // lines.
    EXPECT_EQ(e.SaveFormat(e.GetNextIndex(), &row.entry, row.specs), 1);
    row = Make({.name = "Bad,name"});
    EXPECT_EQ(e.SaveFormat(0, &row.entry, row.specs), 0);
    saved = e.files("holdings.dat");
    EXPECT_EQ(saved, kOclcLine + kUsmarcLine + "Mine,22,a,210,anp,0,3,,852,abhIt,866,a,866,z*,0,,0,,\r\n");
  }
  // A second library instance starts from the saved bytes alone. Three rows must load, and the
  // load must leave the file unchanged.
  LoadedEngine again({{"holdings.dat", saved}});
  FormatEntry rows[20] = {};
  ASSERT_EQ(again.GetKnownTypes(rows), 3);
  EXPECT_EQ(Name(rows[2]), "Mine");
  EXPECT_EQ(rows[2].titleTag, 210);
  EXPECT_EQ(again.files("holdings.dat"), saved);
}
