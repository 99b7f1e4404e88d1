// zebrinet's pieces that need no engine: the outcome of a run read from its
// messages, line ends, the format listing and choice, and the format
// definitions taken from the command line.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_text.h"
#include "formats.h"
#include "run_outcome.h"

namespace zeb::cli {
namespace {

// Each case feeds its messages in order to a fresh RunOutcome and checks the final Status. The
// cases show three outcomes: zero errors after a properly ended end message gives kExitOk; errors,
// damaged records or a missing count give kExitRecordErrors; an interruption, an open or setup
// failure, or an end message with extra text gives kExitFailed.
TEST(RunOutcome, TheClosingMessagesDecideTheStatus) {
  const struct {
    const char* what;
    std::vector<const char*> messages;
    ExitStatus status;
  } cases[] = {
      {"complete, no errors, warnings allowed",
       {"Conversion underway. Please wait\r\n", "Conversion complete : records processed 3 records output 2\r\n",
        "Errors 0 Warnings 4\r\n"},
       kExitOk},
      {"complete with record errors",
       {"Conversion complete : records processed 3 records output 1\r\n", "Errors 2 Warnings 0\r\n"},
       kExitRecordErrors},
      {"interrupted", {"Conversion interrupted : records processed 1 records output 0\r\n", "Errors 1 Warnings 0\r\n"},
       kExitFailed},
      {"gone on past damaged records, which are errors",
       {"Conversion complete : records processed 3 records output 3\r\n", "Damaged records skipped 1\r\n",
        "Errors 1 Warnings 0\r\n"},
       kExitRecordErrors},
      {"a file that cannot be opened", {"Error 1 : Cannot open input file\r\n"}, kExitFailed},
      {"the setup refused the run", {"Unknown MARC type :7:\r\n"}, kExitFailed},
      {"no count after the end message", {"Conversion complete : records processed 0 records output 0\r\n"},
       kExitRecordErrors},
      {"a count before any end message is not the run's",
       {"Errors 0 Warnings 0\r\n", "Conversion complete : records processed 1 records output 1\r\n",
        "Errors 5 Warnings 0\r\n"},
       kExitRecordErrors},
      {"a text that only starts as the end message is not it",
       {"Conversion complete : records processed 1 records output 1 of 2\r\n", "Errors 0 Warnings 0\r\n"},
       kExitFailed},
      {"counts without their line end are not the run's",
       {"Conversion complete : records processed 1 records output 1\r\n", "Errors 0 Warnings 0"},
       kExitRecordErrors},
      {"large counts", {"Conversion complete : records processed 2147483647 records output 2147483647\r\n",
                        "Errors 2147483647 Warnings 0\r\n"}, kExitRecordErrors},
  };
  for (const auto& c : cases) {
    RunOutcome outcome;
    for (const char* message : c.messages) outcome.Take(message);
    EXPECT_EQ(outcome.Status(), c.status) << c.what;
  }
  // Take returns false before the end message, and true for the end message and every message
  // after it.
  RunOutcome outcome;
  EXPECT_FALSE(outcome.Take("Conversion underway. Please wait\r\n"));
  EXPECT_TRUE(outcome.Take("Conversion complete : records processed 1 records output 1\r\n"));
  EXPECT_TRUE(outcome.Take("Damaged records skipped 0\r\n"));
  EXPECT_TRUE(outcome.Take("Errors 0 Warnings 0\r\n"));
}

// A fresh LineEnds per case lets a CR held back from one message join the LF that opens the next.
// The concatenated Feed results show that a message without a line end is still closed by one, and
// that lone CRs with no text before them produce no empty line.
TEST(LineEnds, EveryMessageIsALineOfItsOwnAndALoneCarriageReturnEndsOne) {
  const struct {
    std::vector<const char*> messages;
    const char* shown;
  } cases[] = {
      {{"Errors 0 Warnings 0\r\n"}, "Errors 0 Warnings 0\n"},
      {{"a\r", "\nb\r\n"}, "a\nb\n"},  // a line end split between two messages
      {{"a\r", "b"}, "a\nb\n"},
      // A halt's reason stays above the closing messages, with no empty line.
      {{"Conversion underway. Please wait\r\n", "\rOut of memory. Job halted\r",
        "Conversion interrupted : records processed 1 records output 0\r\n"},
       "Conversion underway. Please wait\nOut of memory. Job halted\n"
       "Conversion interrupted : records processed 1 records output 0\n"},
      {{"\r\r", "\r"}, ""},
      {{"a\rb"}, "a\nb\n"},
      // The engine's own empty lines stay.
      {{"a\n", "\r\n\r\n"}, "a\n\n\n"},
      {{"terminated\r\n\r\n", "next\r\n"}, "terminated\n\nnext\n"},
      {{"50% done", "and more"}, "50% done\nand more\n"},
  };
  for (const auto& c : cases) {
    LineEnds ends;
    std::string shown;
    for (const char* message : c.messages) shown += ends.Feed(message);
    EXPECT_EQ(shown, c.shown) << c.messages.front();
  }
}

// Rows are numbered 0, 1, 2 in the order the names are given, and every other column keeps its
// default.
std::vector<FormatListing> Table(std::initializer_list<const char*> names) {
  std::vector<FormatListing> formats;
  for (const char* name : names) {
    FormatListing f;
    f.row = static_cast<int32_t>(formats.size());
    f.name = name;
    formats.push_back(f);
  }
  return formats;
}

// The rows are 0 OCLC Serials Union List, 1 USMARC, 2 Local, 3 LOCAL and 4 "2". Digits are read as
// a row number first, so "2" picks row 2 rather than the row named "2". Names match without regard
// to case, so "local" fits rows 2 and 3 and is refused.
TEST(FormatChoice, ARowNumberOrANameThatOneRowCarries) {
  const auto formats = Table({"OCLC Serials Union List", "USMARC", "Local", "LOCAL", "2"});
  const struct {
    const char* wanted;
    int32_t row;
  } cases[] = {
      {"0", 0}, {"1", 1}, {"usmarc", 1}, {"USMarc", 1}, {"oclc serials union list", 0},
      {"4", 4}, {"2", 2},  // a number names a row before a name
      {"5", -1}, {"01", 1}, {"local", -1}, {"USMARC ", -1}, {"", -1}, {"-1", -1}, {"99999999999", -1},
  };
  // A refusal gives row -1 and a non-empty error. A match gives an empty error.
  for (const auto& c : cases) {
    const FormatChoice choice = ChooseFormat(formats, c.wanted);
    EXPECT_EQ(choice.row, c.row) << c.wanted;
    EXPECT_EQ(choice.error.empty(), c.row >= 0) << c.wanted;
  }
  // An ambiguous name lists the rows it fits, and an unknown one states the valid range.
  EXPECT_NE(ChooseFormat(formats, "local").error.find("rows 2 and 3"), std::string::npos);
  EXPECT_NE(ChooseFormat(formats, "nope").error.find("from 0 to 4"), std::string::npos);
}

TEST(FormatListing, ReadsTheEngineBuffersAndShowsEveryColumn) {
  FormatEntry entries[ZEB_MAX_FORMATS]{};
  // Specs sit ZEB_SPEC_SLOTS to a format, so format 1's slots start at index ZEB_SPEC_SLOTS. The
  // zero-filled slots 0 and 2 are skipped.
  MessageFieldSpec specs[ZEB_MAX_FORMATS * ZEB_SPEC_SLOTS]{};
  std::memcpy(entries[0].name, "USMARC", 6);
  entries[0].issnTag = 22;
  std::memcpy(entries[0].issnSubfields, "a", 1);
  entries[0].titleTag = 245;
  std::memcpy(entries[0].titleSubfields, "anpqrs", 6);  // full: no terminator
  entries[0].holdingsLink = 1;
  specs[1] = {852, "abhIt"};
  specs[3] = {866, "z*"};  // a used slot after an unused one still counts
  std::memcpy(entries[1].name, "Caf\xe9 \"q\"", 8);  // not UTF-8: read as Latin-1
  entries[1].titleTag = 245;
  std::memset(specs[ZEB_SPEC_SLOTS + 1].text, 'x', sizeof specs[0].text);  // unterminated
  specs[ZEB_SPEC_SLOTS + 1].tag = 500;

  // Only two entries are read because the count passed is 2, even though the buffers hold
  // ZEB_MAX_FORMATS.
  const std::vector<FormatListing> formats = ListFormats(entries, 2, specs);
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[0].titleSubfields, "anpqrs");
  EXPECT_EQ(formats[0].messageFields, (std::vector<std::pair<int16_t, std::string>>{{852, "abhIt"}, {866, "z*"}}));
  // The Latin-1 byte E9 comes back as its UTF-8 pair C3 A9.
  EXPECT_EQ(formats[1].name, "Caf\xc3\xa9 \"q\"");
  // A spec text filled to the end with no terminator yields all 23 of its bytes.
  EXPECT_EQ(formats[1].messageFields[0].second, std::string(23, 'x'));

  // Tags print zero-padded to three digits, as in 022. An ISSN tag of 0 prints as 000 with no
  // subfields, a title with no subfields prints as its tag alone, and holdingsLink 1 and 0 print
  // as yes and no.
  EXPECT_EQ(FormatTableText(formats),
            "Row  Name      ISSN   Title       Separate  Message fields\n"
            "  0  USMARC    022/a  245/anpqrs  yes       852/abhIt 866/z*\n"
            "  1  Caf\xc3\xa9 \"q\"  000    245         no        500/xxxxxxxxxxxxxxxxxxxxxxx\n");
  // The JSON keeps tags as plain numbers (22, not 022), escapes the quotes in the name, and gives
  // holdingsLink as a number under separateHoldings.
  EXPECT_EQ(FormatTableJson(formats),
            "[\n  {\"row\": 0, \"name\": \"USMARC\", \"issn\": {\"tag\": 22, \"subfields\": \"a\"}, "
            "\"title\": {\"tag\": 245, \"subfields\": \"anpqrs\"}, \"separateHoldings\": 1, \"holdingsFollow\": false, "
            "\"messageFields\": "
            "[{\"tag\": 852, \"subfields\": \"abhIt\"}, {\"tag\": 866, \"subfields\": \"z*\"}]},\n"
            "  {\"row\": 1, \"name\": \"Caf\xc3\xa9 \\\"q\\\"\", \"issn\": {\"tag\": 0, \"subfields\": \"\"}, "
            "\"title\": {\"tag\": 245, \"subfields\": \"\"}, \"separateHoldings\": 0, \"holdingsFollow\": false, "
            "\"messageFields\": "
            "[{\"tag\": 500, \"subfields\": \"xxxxxxxxxxxxxxxxxxxxxxx\"}]}\n]\n");
  // An empty list still gives a valid, empty JSON array.
  EXPECT_EQ(FormatTableJson({}), "[]\n");
}

TEST(FormatListing, TheTableFitsEightyColumns) {
  // The widest row the engine can hold: a name of 30 characters, the longest
  // label, five message fields of 23 characters each.
  FormatListing wide{7, std::string(30, 'N'), 22, "abcdef", 245, "anpqrs", 2, {}};
  // Each field has 22 codes and an asterisk, 23 characters in all.
  for (int16_t tag : {852, 853, 854, 866, 867}) wide.messageFields.emplace_back(tag, std::string(22, 'a') + "*");
  FormatListing plain{0, "USMARC", 22, "a", 245, "anp", 1, {{852, "abhIt"}, {866, "a"}}};
  const std::string text = FormatTableText({plain, wide});
  // Counts the wide row's fields across every line, so a field dropped while wrapping would show.
  size_t fields = 0;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    EXPECT_LE(rules::CharCount(line), 80u) << line;
    for (size_t at = 0; (at = line.find("/aaaaaaaaaaaaaaaaaaaaaa*", at)) != std::string::npos; ++at) ++fields;
  }
  EXPECT_EQ(fields, 5u) << text;  // none left out
  // With one row too wide, the whole table switches layout: message fields move to a second,
  // indented line under every row, header included, as the plain row's two lines show.
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "Row  Name                            ISSN        Title       Separate\n"
            "     Message fields\n")
      << text;
  EXPECT_NE(text.find("  0  USMARC                          022/a       245/anp     yes\n"
                      "     852/abhIt 866/a\n"),
            std::string::npos)
      << text;
}

// Holdings fields become dialog rows, and BuildMessageSpecs then merges them. The two 500 rows,
// "ab" and "cd*", join as "ab" followed by "c*d*", giving "abc*d*", because the closing asterisk
// marks each code of its item. A bare "856" keeps its tag with empty subfields.
TEST(FormatDefinition, FieldsAreRowsAsTheDialogReadsThem) {
  const FormatDefinition d =
      DefineFormat("Local", "022/a", "245/anp", {"852/abhIt", "500/ab", "500/cd*", "866/z*", "856"},
                    rules::HoldingsLink::Separate);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.fields.name, "Local");
  EXPECT_EQ(d.fields.issnTag, "022");
  EXPECT_EQ(d.fields.issnSubfields, "a");
  EXPECT_EQ(d.fields.titleTag, "245");
  EXPECT_EQ(d.fields.titleSubfields, "anp");
  EXPECT_EQ(d.fields.holdingsLink, rules::HoldingsLink::Separate);
  const rules::MessageSpecs specs = rules::BuildMessageSpecs(d.rows);
  EXPECT_EQ(specs[0].tag, 4);
  EXPECT_STREQ(specs[2].text, "abc*d*");
  EXPECT_STREQ(specs[3].text, "z*");
  EXPECT_EQ(specs[4].tag, 856);
  EXPECT_STREQ(specs[4].text, "");
  // A two-digit ISSN tag and a title with no subfields are accepted, and the link is passed
  // through unchanged.
  EXPECT_EQ(DefineFormat("L", "22", "245", {}, rules::HoldingsLink::None).fields.holdingsLink,
            rules::HoldingsLink::None);
}

// Each case checks only that the error contains the quoted phrase. For joined items, 12 starred
// codes make "a*b*…l*", 24 characters, which is one too many; with 11 starred codes plus "x" the
// total is exactly 23.
TEST(FormatDefinition, WhatWouldBeCutOrLostIsRefused) {
  const struct {
    const char* what;
    std::string name, issn, title;
    std::vector<std::string> holdings;
    const char* says;
  } cases[] = {
      {"empty name", "", "022/a", "245/a", {}, "needs a name"},
      {"long name", std::string(31, 'n'), "022/a", "245/a", {}, "longer than 30 bytes"},
      {"tag not a number", "L", "x22/a", "245/a", {}, "--issn 'x22/a': the tag must be a number"},
      {"tag of five digits", "L", "022/a", "24500/a", {}, "--title '24500/a': the tag"},
      {"no tag", "L", "/a", "245/a", {}, "--issn '/a'"},
      {"seven title codes", "L", "022/a", "245/abcdefg", {}, "--title: at most 6"},
      {"asterisk in a title", "L", "022/a", "245/a*", {}, "no asterisk"},
      {"six holdings fields", "L", "022/a", "245/a", {"1/a", "2/a", "3/a", "4/a", "5/a", "6/a"}, "at most 5"},
      {"holdings tag 0", "L", "022/a", "245/a", {"000/a"}, "tag other than 0"},
      {"asterisk inside", "L", "022/a", "245/a", {"866/a*b"}, "may only close"},
      {"23 codes", "L", "022/a", "245/a", {"866/" + std::string(23, 'c')}, "at most 22"},
      {"a joined item above 23", "L", "022/a", "245/a", {"866/abcdefghijkl*", "866/m"}, "longer than 23"},
  };
  for (const auto& c : cases) {
    const FormatDefinition d = DefineFormat(c.name, c.issn, c.title, c.holdings, rules::HoldingsLink::None);
    EXPECT_NE(d.error.find(c.says), std::string::npos) << c.what << ": " << d.error;
  }
  // Exactly at the limits is fine.
  EXPECT_EQ(DefineFormat(std::string(30, 'n'), "0022/abcdef", "245", {"866/abcdefghijk*", "866/x"},
                         rules::HoldingsLink::None)
                .error,
            "");
}

}  // namespace
}  // namespace zeb::cli
