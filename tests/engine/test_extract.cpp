// Taking ISSN, title and holdings texts from records, and the output lines
// they make.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extract.h"
#include "record.h"
#include "record_builder.h"
#include "record_env.h"
#include "state.h"
#include "store.h"

using namespace zeb;
using namespace zeb::test;

namespace {

// Gathers every entry of one store buffer in index order. In these tests buffer 1 holds ISSN
// texts, buffer 2 title texts and buffer 3 holdings texts.
std::vector<std::string> Texts(int buffer) {
  std::vector<std::string> texts;
  for (int i = 0; i < TestRun().store.Count(buffer); ++i) texts.emplace_back(TestRun().store.Entry(buffer, i));
  return texts;
}

// The records of the worked example: a holdings record, then its
// bibliographic record.
std::string ExampleHoldings() {
  // Its 004 carries the bibliographic record's 001 value. In the worked example both rows get link
  // number 12345, and that shared number is what puts them in one group.
  return BuildRecord({Control("001", "98765"), Control("004", "12345678"),
                      Data("852", ' ', ' ', {{'a', "DLC"}, {'h', "QH1"}}),
                      Data("866", '4', '0', {{'8', "0"}, {'a', "v.1-v.10"}, {'z', "Lacks v.5"}})});
}
std::string ExampleBiblio() {
  return BuildRecord({Control("001", "12345678"), Data("022", ' ', ' ', {{'a', "0028-0836"}}),
                      Data("245", '1', '0', {{'a', "Nature"}, {'b', "weekly"}})});
}

// A bibliographic record with the given fields after its 001 12345678.
std::string Biblio(std::vector<Field> fields) {
  // Putting the 001 first gives every record built here the 001 that the holdings records' 004
  // 12345678 points to.
  fields.insert(fields.begin(), Control("001", "12345678"));
  return BuildRecord(fields);
}

}  // namespace

// Trace of the expected line. The ISSN column ends in a tab. The title column is $a "Nature" and a
// blank, and $b is not taken. Each holdings piece is followed by a blank, except the $z, which
// ends in the two characters backslash and n. The $8 is not taken. Each line ends in CR LF CR LF.
TEST(Output, WorkedExampleByteForByte) {
  struct Case {
    const char* name;
    std::optional<std::string> preceding;
    std::string bytes;
  } cases[] = {
      {"no configuration", std::nullopt, "0028-0836\tNature \tDLC QH1 v.1-v.10 Lacks v.5\\n\r\n\r\n"},
      {"an empty preceding text, as a run writes it", "",
       "0028-0836\tNature \t DLC QH1 v.1-v.10 Lacks v.5\\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    ResetRecordEnv();
    UseBuiltInFields(1);
    // An absent preceding text adds nothing. An empty one still adds the blank that goes before
    // the holdings, which is the only difference between the two cases.
    Settings().precedingText = c.preceding;
    OutputFile out("example.txt");
    // Pend returns the row the record took among the pending rows. The holdings record is not
    // classed as bibliographic.
    const int16_t holdings = Pend(ExampleHoldings(), 1);
    EXPECT_EQ(TestRun().pending.rows[holdings].kind, RecordKind::kOther);
    EXPECT_EQ(TestRun().pending.rows[holdings].linkNumber, 12345);
    const int16_t biblio = Pend(ExampleBiblio(), 2);
    EXPECT_EQ(TestRun().pending.rows[biblio].kind, RecordKind::kBibliographic);
    EXPECT_EQ(TestRun().pending.rows[biblio].linkNumber, 12345);
    // Handles every pending row of the group and writes its output line or lines.
    ProcessGroup();
    // The holdings pieces were joined into one text.
    EXPECT_EQ(Texts(3), std::vector<std::string>{"DLC QH1 v.1-v.10 Lacks v.5\\n"});
    EXPECT_EQ(out.Close(), c.bytes) << c.name;
    EXPECT_EQ(TestRun().recordsOutput, 1);
    EXPECT_EQ(TestRun().errors + TestRun().warnings, 0);
  }
}

// Each case pends one holdings record with a single "v.1" piece before the bibliographic record,
// so every written line ends its holdings column with "v.1 ".
TEST(Output, ProblemCodesOfBibliographicRecords) {
  const Field issn = Data("022", ' ', ' ', {{'a', "0028-0836"}});
  const Field title = Data("245", '0', '0', {{'a', "Nature"}});
  struct Case {
    const char* name;
    std::vector<Field> fields;
    bool rejected;
    int32_t errors;
    int32_t warnings;
    std::string bytes;
    bool titleOutside = false;  // the 245's start is moved past the end of the record
  } cases[] = {
      {"ISSN and title", {issn, title}, false, 0, 0, "0028-0836\tNature \tv.1 \r\n\r\n"},
      {"title only: warning 22", {title}, false, 0, 1, "\tNature \tv.1 \r\n\r\n"},
      {"ISSN only: warning 29", {issn}, false, 0, 1, "0028-0836\t\tv.1 \r\n\r\n"},
      {"neither: error 8, rejected", {Data("500", ' ', ' ', {{'a', "x"}})}, true, 1, 0, ""},
      {"ISSN that does not normalise: error 11, used as it is",
       {Data("022", ' ', ' ', {{'a', " 12345 "}}), title}, false, 1, 0, " 12345 \tNature \tv.1 \r\n\r\n"},
      {"two ISSNs: two lines", {issn, Data("022", ' ', ' ', {{'a', "1234567X"}}), title}, false, 0, 0,
       "0028-0836\tNature \tv.1 \r\n\r\n1234-567X\tNature \tv.1 \r\n\r\n"},
      {"an empty title field still counts as a title", {Raw("245", "")}, false, 0, 0, "\t\tv.1 \r\n\r\n"},
      {"a title outside the record counts as none, and is reported (error 19)", {issn, title}, false, 1, 1,
       "0028-0836\t\tv.1 \r\n\r\n", true},
  };
  for (const Case& c : cases) {
    ResetRecordEnv();
    UseBuiltInFields(1);
    OutputFile out("codes.txt");
    // With no bibliographic record yet, this record is left pending. A rejected bibliographic
    // record leaves it there, so the pending count is 1.
    Pend(BuildRecord({Control("004", "12345678"), Data("866", ' ', ' ', {{'a', "v.1"}})}), 1);
    std::string record = Biblio(c.fields);
    // Entry 2 of the directory is the 245 here, after the 001 and 022. Bytes 7 to 11 of a MARC
    // directory entry are the field's start, and 99000 lies past the record's end.
    if (c.titleOutside) PutDigits(record, DirEntry(2) + 7, 5, 99000);
    Pend(record, 2);
    ProcessGroup();
    // The outside title costs one error, 19, and one warning, 22 for the title that is then
    // missing.
    EXPECT_EQ(TestRun().errors, c.errors) << c.name;
    EXPECT_EQ(TestRun().warnings, c.warnings) << c.name;
    EXPECT_EQ(out.Close(), c.bytes) << c.name;
    // A rejected record leaves the holdings before it pending.
    EXPECT_EQ(TestRun().pending.count, c.rejected ? 1 : 0) << c.name;
  }
}

// Calls the writer directly on texts put straight into the buffers. One line is written per ISSN,
// and each line repeats all titles joined and all holdings joined. With no ISSN, the one line
// starts with an empty column.
TEST(Output, ColumnsAndLinesOfAGroup) {
  struct Case {
    const char* name;
    std::optional<std::string> preceding, override;
    std::vector<std::pair<int, std::string>> texts;  // buffer, text
    std::string bytes;
  } cases[] = {
      {"nothing stored: nothing written", std::nullopt, std::nullopt, {}, ""},
      {"holdings alone make one line", std::nullopt, std::nullopt, {{3, "v.1 "}}, "\t\tv.1 \r\n\r\n"},
      {"override text when there are no holdings", "See:", "Ask at desk", {{1, "1234-5678\t"}},
       "1234-5678\t\tAsk at desk\r\n\r\n"},
      {"preceding text and a space before the holdings", "See:", "Ask at desk", {{2, "T "}, {3, "v.1 "}},
       "\tT \tSee: v.1 \r\n\r\n"},
      {"every line repeats title and holdings", std::nullopt, std::nullopt,
       {{1, "1111-1111\t"}, {1, "2222-2222\t"}, {2, "A "}, {2, "B "}, {3, std::string(200, 'h')}, {3, "v.9 "}},
       "1111-1111\tA B \t" + std::string(200, 'h') + "v.9 \r\n\r\n2222-2222\tA B \t" + std::string(200, 'h') +
           "v.9 \r\n\r\n"},
  };
  for (const Case& c : cases) {
    ResetRecordEnv();
    Settings().precedingText = c.preceding;
    Settings().overrideText = c.override;
    OutputFile out("columns.txt");
    // Store puts the text into the given buffer just as an extraction would, with its separator
    // already on it.
    for (const auto& [buffer, text] : c.texts) Store(text, buffer);
    WriteOutputRecord(TestRun());
    // The count goes up even in the case where nothing is stored and no bytes are written.
    EXPECT_EQ(TestRun().recordsOutput, 1) << c.name;
    EXPECT_EQ(out.Close(), c.bytes) << c.name;
  }
}

// Only the biblio record's first matching item takes each of its fields, while every matching
// holdings item takes the holdings record's fields. The unhyphenated ISSN comes out normalised as
// 0028-0836.
TEST(Output, FirstMatchingItemInBiblioRecordsEveryItemInHoldings) {
  ResetRecordEnv();
  UseBuiltInFields(1);
  OutputFile out("items.txt");
  const Field f866 = Data("866", ' ', ' ', {{'a', "v.1-"}, {'z', "Gaps"}});
  Pend(BuildRecord({Control("004", "12345678"), Data("852", ' ', ' ', {{'a', "HOLD"}}), f866}), 1);
  // The bibliographic record's own 852 and 866 come first; its 866 goes to
  // item 2 alone, so its $z is not taken.
  Pend(Biblio({Data("022", ' ', ' ', {{'a', "00280836"}}), Data("245", ' ', ' ', {{'a', "T"}}),
               Data("852", ' ', ' ', {{'a', "OWN"}}), f866}),
       2);
  ProcessGroup();
  EXPECT_EQ(out.Close(), "0028-0836\tT \tOWN v.1- HOLD v.1- Gaps\\n\r\n\r\n");
}

// A conversion run works its takers out once, from tables for the tags 000
// to 999; tags outside them (from tag characters that are not three digits)
// are worked out from the fields as they come, and must be taken all the same.
TEST(Output, ARunsPreparedSelectionTakesWhatTheFieldsSelect) {
  ResetRecordEnv();
  // The arguments are group, item number, tag and subfield list. An absent list takes every
  // subfield, while an empty list takes no subfield, yet item 4's control field 000 is still
  // taken, giving "none".
  SetItem(kHoldingsGroup, 1, -5, "a");
  SetItem(kHoldingsGroup, 2, 999, std::nullopt);
  SetItem(kHoldingsGroup, 3, -5, "b*");
  SetItem(kHoldingsGroup, 4, 0, "");
  SetItem(kBiblioGroup, 1, 22, "a");
  SetItem(kBiblioGroup, 2, 12, "ab");
  SetItem(kBiblioGroup, 3, -5, "a");
  SetItem(kBiblioGroup, 5, 999, "x");
  Settings().holdingsLink = 1;
  OutputFile out("prepared.txt");
  // The holdings record gives "neg" twice, once for each of items 1 and 3, then "all" and "none".
  // Its " 12" is not taken, because no holdings item has tag 12.
  Pend(BuildRecord({Control("004", "12345678"), Control("-05", "neg"), Data("999", ' ', ' ', {{'q', "all"}}),
                    Control("000", "none"), Data(" 12", ' ', ' ', {{'a', "not holdings"}})}),
       1);
  // The " 12" field is the title through biblio item 2, and its $c is unlisted. The "-05" and
  // "999" values "own" and "taken" come before the holdings record's pieces.
  Pend(Biblio({Data("022", ' ', ' ', {{'a', "00280836"}}), Data(" 12", ' ', ' ', {{'a', "T"}, {'c', "no"}}),
               Control("-05", "own"), Data("999", ' ', ' ', {{'x', "taken"}})}),
       2);
  ProcessGroup();
  // Tag -5 is a control field for holdings items 1 and 3; 999 goes to
  // holdings item 2 (before biblio item 5) with all its subfields.
  EXPECT_EQ(out.Close(), "0028-0836\tT \town taken neg neg all none \r\n\r\n");
}

// Every holdings item with tag 866 takes the field once more, in item order. Within one take,
// subfields come in field order, not list order. For example, "az" gives "v.1 gap v.2 " and the
// asterisk ends a piece with backslash-n. The 852 item finds no field, and "q" finds no subfield.
TEST(Output, EveryHoldingsItemWithTheTagTakesTheFieldInItemOrder) {
  struct Item {
    int16_t tag;
    const char* list;
  };
  struct Case {
    std::vector<Item> items;
    const char* pieces;
  } cases[] = {
      {{{866, "a"}}, "v.1 v.2 "},
      {{{866, "a"}, {866, "z*"}}, "v.1 v.2 gap\\n"},
      {{{866, "z*"}, {866, "a"}}, "gap\\nv.1 v.2 "},
      {{{866, "az"}, {866, "a"}, {866, "8"}}, "v.1 gap v.2 v.1 v.2 0 "},
      {{{866, "a"}, {852, "a"}, {866, "a*"}}, "v.1 v.2 v.1\\nv.2\\n"},
      {{{866, "q"}, {866, "a"}}, "v.1 v.2 "},
  };
  for (const Case& c : cases) {
    ResetRecordEnv();
    Settings().holdingsLink = 1;
    for (size_t i = 0; i < c.items.size(); ++i)
      SetItem(kHoldingsGroup, static_cast<int>(i) + 1, c.items[i].tag, c.items[i].list);
    // A title item is set so every line has "T " as its title column.
    SetItem(kBiblioGroup, 2, 245, "a");
    OutputFile out("items_in_order.txt");
    Pend(BuildRecord({Control("004", "12345678"),
                      Data("866", ' ', ' ', {{'8', "0"}, {'a', "v.1"}, {'z', "gap"}, {'a', "v.2"}})}),
         1);
    Pend(Biblio({Data("245", ' ', ' ', {{'a', "T"}})}), 2);
    ProcessGroup();
    EXPECT_EQ(out.Close(), std::string("\tT \t") + c.pieces + "\r\n\r\n") << c.pieces;
  }
}

// The 55555 holdings record does not match the bibliographic 001. It costs one error and adds
// nothing to the line, while the matching second record is still taken.
TEST(Output, HoldingsWithAnotherLinkNumberAreNotTaken) {
  ResetRecordEnv();
  UseBuiltInFields(1);
  OutputFile out("mismatch.txt");
  Pend(BuildRecord({Control("004", "55555"), Data("866", ' ', ' ', {{'a', "other"}})}), 1);
  Pend(BuildRecord({Control("004", "12345678"), Data("866", ' ', ' ', {{'a', "ours"}})}), 2);
  Pend(Biblio({Data("245", ' ', ' ', {{'a', "T"}})}), 3);
  ProcessGroup();
  EXPECT_EQ(TestRun().errors, 1);  // 6: the first holdings record is another title's
  EXPECT_EQ(out.Close(), "\tT \tours \r\n\r\n");
}

// One ISSN more than a buffer holds, so the last one halts the run. The message numbers the ISSN
// buffer as 0, one below the store's buffer 1.
TEST(Output, AFullBufferHaltsButTheGroupIsWrittenWithWhatWasStored) {
  ResetRecordEnv();
  UseBuiltInFields(1);
  OutputFile out("full.txt");
  std::vector<Field> fields;
  for (int i = 0; i <= kStoreTexts; ++i) fields.push_back(Data("022", ' ', ' ', {{'a', "0028-0836"}}));
  fields.push_back(Data("245", ' ', ' ', {{'a', "T"}}));
  Pend(Biblio(fields), 1);
  ProcessGroup();
  EXPECT_EQ(TestRun().halt.code, HaltCode::kStoreFull);
  EXPECT_EQ(Messages(), std::vector<std::string>{"\rOut of storage space in buffer 0. Job halted\r"});
  // The 245 is read only after the halt, so it is never stored. Each of the kStoreTexts lines has
  // an empty title column and no holdings.
  std::string line = "0028-0836\t\t\r\n\r\n";  // the title came after the halt
  std::string expected;
  for (int i = 0; i < kStoreTexts; ++i) expected += line;
  EXPECT_EQ(out.Close(), expected);
}

// Four records of 151 pieces each make 604 pieces, four more than buffer 3 holds. Each piece is 4
// digits and 196 v's, which is 200 characters. The message names buffer 2 for store buffer 3. The
// first kStoreTexts pieces are kept in order, and the title is still written.
TEST(Output, AFullHoldingsBufferHaltsAndTheGroupKeepsWhatWasStored) {
  ResetRecordEnv();
  UseBuiltInFields(1);
  OutputFile out("full_holdings.txt");
  // Texts too long to share an entry: each takes one of the 600.
  const auto piece = [](int i) { return std::to_string(1000 + i) + std::string(196, 'v'); };
  int i = 0;
  for (int record = 0; record < 4; ++record) {
    std::vector<Field> fields{Control("004", "12345678")};
    for (int k = 0; k < 151; ++k, ++i) fields.push_back(Data("866", ' ', ' ', {{'a', piece(i)}}));
    Pend(BuildRecord(fields), record + 1);
  }
  Pend(Biblio({Data("245", ' ', ' ', {{'a', "T"}})}), 5);
  ProcessGroup();
  EXPECT_EQ(TestRun().halt.code, HaltCode::kStoreFull);
  EXPECT_EQ(Messages(), std::vector<std::string>{"\rOut of storage space in buffer 2. Job halted\r"});
  EXPECT_EQ(TestRun().store.Count(3), kStoreTexts);
  std::string pieces;
  for (int k = 0; k < kStoreTexts; ++k) pieces += piece(k) + " ";
  EXPECT_EQ(out.Close(), "\tT \t" + pieces + "\r\n\r\n");
}

// The texts in buffer 1 end in a tab, as do titles taken from control fields. Title subfields and
// holdings pieces end in a blank. Values are trimmed first, so " Nature " becomes "Nature ". With
// no list, codes such as '*' and NUL are taken too.
TEST(Extract, SeparatorsAndBuffersByItemAndFieldKind) {
  struct Case {
    const char* name;
    int group, item;
    int16_t tag;
    std::optional<std::string> list;
    Field field;
    int buffer;
    std::vector<std::string> texts;
  } cases[] = {
      {"ISSN from a control field", kBiblioGroup, 1, 1, "a", Control("001", "ISSN 00280836"), 1, {"0028-0836\t"}},
      {"ISSN subfield", kBiblioGroup, 1, 22, "a", Data("022", ' ', ' ', {{'a', "0028-0836"}}), 1, {"0028-0836\t"}},
      {"title from a control field", kBiblioGroup, 2, 8, "a", Control("008", " 850101 "), 2, {"850101\t"}},
      {"title subfields", kBiblioGroup, 2, 245, "anp",
       Data("245", '1', '0', {{'a', " Nature "}, {'b', "weekly"}, {'n', "A"}}), 2, {"Nature ", "A "}},
      {"biblio item 3 goes with the holdings", kBiblioGroup, 3, 246, "a", Data("246", ' ', ' ', {{'a', "V"}}), 3,
       {"V "}},
      {"holdings from a control field", kHoldingsGroup, 1, 7, "a", Control("007", "ta"), 3, {"ta "}},
      {"line-ending subfield", kHoldingsGroup, 3, 866, "az*",
       Data("866", ' ', ' ', {{'a', "v.1"}, {'z', "note"}}), 3, {"v.1 note\\n"}},
      {"no list takes every subfield", kHoldingsGroup, 1, 852, std::nullopt,
       Data("852", ' ', ' ', {{'a', "A"}, {'*', "B"}, {'\0', "C"}}), 3, {"A B C "}},
      {"an empty list takes none", kHoldingsGroup, 1, 852, "", Data("852", ' ', ' ', {{'a', "A"}}), 3, {}},
      {"asterisks mark, they are no codes", kHoldingsGroup, 1, 852, "a*",
       Data("852", ' ', ' ', {{'*', "star"}, {'a', "A"}}), 3, {"A\\n"}},
      {"empty values are passed over, blank ones are not", kHoldingsGroup, 1, 852, "ab",
       Data("852", ' ', ' ', {{'a', ""}, {'b', "  "}, {'a', "x"}}), 3, {" x "}},
  };
  for (const Case& c : cases) {
    ResetRecordEnv();
    SetItem(c.group, c.item, c.tag, c.list);
    const std::string record = BuildRecord({c.field});
    // The field's body starts at the record's base address, and the length given is the body's
    // size including its terminator.
    const size_t base = BaseAddress(record);
    const auto length = static_cast<int32_t>(c.field.body.size());
    EXPECT_EQ(ExtractField(TestRun(), c.tag, record, base, length, c.group, c.item, -1), 0) << c.name;
    EXPECT_EQ(Texts(c.buffer), c.texts) << c.name;
  }
}

// Lists are looked up through sets made from them: a code listed twice counts
// as it first stands, and an asterisk marks only the code just before it.
TEST(Extract, ACodeListedTwiceCountsAsItFirstStands) {
  struct Case {
    const char* list;
    std::vector<std::string> texts;
  } cases[] = {
      {"aa*", {"A "}},
      {"a*a", {"A\\n"}},
      {"*a", {"A * "}},  // a leading asterisk is a code, unmarked
      {"ba*", {"A\\nB "}},
  };
  const Field field = Data("852", ' ', ' ', {{'a', "A"}, {'*', "*"}, {'b', "B"}});
  for (const Case& c : cases) {
    ResetRecordEnv();
    SetItem(kHoldingsGroup, 1, 852, std::string(c.list));
    const std::string record = BuildRecord({field});
    const auto length = static_cast<int32_t>(field.body.size());
    EXPECT_EQ(ExtractField(TestRun(), 852, record, BaseAddress(record), length, kHoldingsGroup, 1, -1), 0) << c.list;
    EXPECT_EQ(Texts(3), c.texts) << c.list;
  }
}

// The length 5 covers the 246 body of indicators, delimiter, code, "V" and terminator. Nothing
// reaches buffers 1 to 3 and no halt is raised.
TEST(Extract, BiblioItemsFourAndFiveHaveNoBuffer) {
  ResetRecordEnv();
  for (int item : {4, 5}) SetItem(kBiblioGroup, item, 246, "a");
  const std::string record = BuildRecord({Data("246", ' ', ' ', {{'a', "V"}})});
  for (int item : {4, 5})
    EXPECT_EQ(ExtractField(TestRun(), 246, record, BaseAddress(record), 5, kBiblioGroup, item, -1), 0);
  for (int buffer = 1; buffer <= 3; ++buffer) EXPECT_EQ(TestRun().store.Count(buffer), 0);
  EXPECT_EQ(TestRun().halt.code, HaltCode::kNone);
}

// Fields cut short or run together, each read from a buffer of exactly the
// record's length so that the sanitizer build sees any read past its end.
TEST(Extract, BrokenFieldsAreReadWithinTheRecordOnly) {
  struct Case {
    const char* name;
    std::string data;  // the record's characters from the field's first one to its end
    int16_t tag;
    int32_t length;
    int16_t result;
    std::vector<std::string> texts;
  } cases[] = {
      {"no terminators: the last subfield keeps all its characters", "10\x1f" "aNature\x1f" "bweekly", 245, 17, 1,
       {"Nature ", "weekly "}},
      {"no delimiter before the end", "10Nature", 245, 8, 1, {}},
      {"delimiter as the last character", "10\x1f" "aA\x1f", 245, 6, 1, {"A "}},
      {"code as the last character", "10\x1f" "aA\x1f" "b", 245, 7, 1, {"A "}},
      {"terminator before any delimiter: no subfields", "10\x1e" "00\x1f" "aOther\x1e\x1d", 245, 3, 0, {}},
      {"delimiter directly before the terminator", "10\x1f" "aA\x1f\x1e" "00\x1f" "aB\x1e\x1d", 245, 7, 0, {"A "}},
      {"two delimiters in a row", "10\x1f\x1f" "aA\x1e\x1d", 245, 7, 0, {"A "}},
      {"data field of length 0 takes nothing", "00\x1f" "aNext\x1e\x1d", 245, 0, 0, {}},
      {"control field of length 0 is an empty value", "\x1e\x1d", 8, 0, 0, {" "}},
      {"control field without terminator", "abcdef", 8, 7, 0, {"abcdef "}},
      {"empty field at the very end", "", 245, 0, 0, {}},
  };
  for (const Case& c : cases) {
    ResetRecordEnv();
    SetItem(kHoldingsGroup, 1, c.tag, std::nullopt);
    // One byte more is allocated so that empty data still gets an array. The view covers only the
    // copied characters, with no terminating NUL.
    const std::unique_ptr<char[]> exact(new char[c.data.size() + 1]);
    c.data.copy(exact.get(), c.data.size());
    const std::string_view record(exact.get(), c.data.size());
    EXPECT_EQ(ExtractField(TestRun(), c.tag, record, 0, c.length, kHoldingsGroup, 1, -1), c.result) << c.name;
    std::string joined;
    for (const std::string& t : Texts(3)) joined += t;
    std::string expected;
    for (const std::string& t : c.texts) expected += t;
    EXPECT_EQ(joined, expected) << c.name;
  }
}

// Rebuilds the record so the 245 is its last bytes and loses both its field and record
// terminators. The directory entry for the 022, which follows the 245's entry, is then never
// reached.
TEST(Extract, ReachingTheEndOfTheRecordEndsTheWalk) {
  ResetRecordEnv();
  UseBuiltInFields(1);
  // The 245 is the last field and has lost its terminators; the 022 entry
  // after it in the directory is not visited.
  std::string record = Biblio({Data("245", ' ', ' ', {{'a', "Nature"}}), Data("022", ' ', ' ', {{'a', "00280836"}})});
  const size_t base = BaseAddress(record);
  // Entry 1 is the 245, as entry 0 is the 001. Its start position is read from bytes 7 to 11 of
  // the entry.
  const size_t start245 = static_cast<size_t>(std::stoi(record.substr(DirEntry(1) + 7, 5)));
  // Move the 245 to the end of the data, without terminators.
  const std::string title = "  \x1f" "aNature";
  record.resize(record.size() - 1);  // drop the record terminator
  // The new start is measured from the base address to where the title will be appended, and the
  // new length is the title's 9 bytes.
  PutDigits(record, DirEntry(1) + 7, 5, static_cast<long>(record.size() - base));
  PutDigits(record, DirEntry(1) + 3, 4, static_cast<long>(title.size()));
  // Overwrites the old 245's first ten bytes so it can no longer be read as a title from its old
  // place.
  record.replace(base + start245, 10, std::string(10, 'x'));  // the old 245's place
  record += title;
  // The leader's first five digits must match the new record length.
  PutDigits(record, 0, 5, static_cast<long>(record.size()));
  const int16_t row = Pend(record, 1);
  EXPECT_EQ(ProcessBibliographic(TestRun(), row), 0);
  EXPECT_EQ(Texts(2), std::vector<std::string>{"Nature "});
  EXPECT_EQ(TestRun().store.Count(1), 0);
  EXPECT_EQ(TestRun().warnings, 1);  // 22: the ISSN was never seen
}

// Starting at the first digit, digits and an upper-case X are collected and hyphens are skipped. A
// blank after that ends the collection, and at most ten characters are taken. Eight characters are
// hyphenated after the fourth, ten are kept as they are, and any other count gives no ISSN.
TEST(Values, NormaliseIssn) {
  struct Case {
    std::string value;
    std::optional<std::string> issn;
  } cases[] = {
      {"0028-0836", "0028-0836"},
      {"00280836", "0028-0836"},
      {"ISSN 0028-0836 (print)", "0028-0836"},
      {"1234567X", "1234-567X"},
      {"1234-567X", "1234-567X"},
      {"123456X", std::nullopt},       // X after only six digits ends the collection
      {"1234567x", std::nullopt},      // lower-case x is not taken
      {"12345", std::nullopt},
      {"", std::nullopt},
      {"no digits", std::nullopt},
      {"1234-5678-90", "1234567890"},  // ten characters: kept as taken
      {"123456789012", "1234567890"},  // at most ten are collected
      {"123456789", std::nullopt},
      {"0028 0836", std::nullopt},     // a blank ends the collection
      {"\xd9\xa0" "00280836", "0028-0836"},  // bytes above 0x7F are no digits
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseIssn(c.value), c.issn) << c.value;
}

// Bytes at or below the blank and DEL are dropped from both ends. Bytes above 0x7F, including
// 0xA0, always stay.
TEST(Values, TrimmingDropsBlanksAndControlCharactersAtBothEnds) {
  struct Case {
    std::string value;
    std::string trimmed;
  } cases[] = {
      {"  Nature  ", "Nature"},
      {" Journal of  Things ", "Journal of  Things"},
      {"x", "x"},
      {"   ", ""},
      {"", ""},
      {"\t\r\nA\x7f", "A"},
      {std::string("\0A\0", 3), "A"},
      {"!~", "!~"},
      {"\xc3\x89t\xc3\xa9 ", "\xc3\x89t\xc3\xa9"},  // bytes above 0x7F are parts of letters
      {"\xe2" "Economie", "\xe2" "Economie"},           // a leading MARC-8 diacritic stays
      {"\xa0x\xa0", "\xa0x\xa0"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimView(c.value), c.trimmed) << c.value;
}

// Every single-character corruption and every truncation of the worked
// example's records goes through the whole group handling without an
// exception or a halt.
TEST(Extract, CorruptedAndTruncatedRecordsAreHandledQuietly) {
  const std::string holdings = ExampleHoldings();
  const std::string biblio = ExampleBiblio();
  auto handle = [](const std::string& h, const std::string& b, const std::string& what) {
    ResetRecordEnv();
    UseBuiltInFields(1);
    Pend(h, 1);
    Pend(b, 2);
    if (TestRun().pending.rows[1].kind == RecordKind::kBibliographic) {
      EXPECT_NO_THROW(ProcessGroup()) << what;
    } else {
      EXPECT_NO_THROW(ProcessHoldings(TestRun(), 1, 12345)) << what;
    }
    EXPECT_EQ(TestRun().halt.code, HaltCode::kNone) << what;
  };
  // The MARC subfield delimiter, field terminator and record terminator, then digits, a blank, NUL
  // and 0xFF, are put in turn at every position of each record.
  for (char bad : {'\x1f', '\x1e', '\x1d', '9', '0', ' ', '\0', '\xff'}) {
    for (size_t i = 0; i < holdings.size(); ++i) {
      std::string h = holdings;
      h[i] = bad;
      handle(h, biblio, "holdings byte " + std::to_string(i));
    }
    for (size_t i = 0; i < biblio.size(); ++i) {
      std::string b = biblio;
      b[i] = bad;
      handle(holdings, b, "biblio byte " + std::to_string(i));
    }
  }
  // Every prefix, from empty to the whole record, is tried for each record, with the other left
  // whole.
  for (size_t n = 0; n <= biblio.size(); ++n) handle(holdings, biblio.substr(0, n), "biblio cut at " + std::to_string(n));
  for (size_t n = 0; n <= holdings.size(); ++n)
    handle(holdings.substr(0, n), biblio, "holdings cut at " + std::to_string(n));
}
