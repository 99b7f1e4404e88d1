// The record problems as a list: the one table of code meanings, which the
// help and the manual repeat and which covers every code the engine writes,
// the words for one problem, and the list as CSV.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <set>
#include <string>
#include <string_view>

#include "file_bytes.h"
#include "problem_list.h"

namespace zeb::rules {
namespace {

// Text as a reader sees it: tags and markup gone, entities and escapes
// read, every run of blanks and line ends one blank. Plain loops rather
// than std::regex, whose recursion overflows the stack of a Windows
// program on a page of this size.
std::string Plain(const std::string& given) {
  std::string text;
  for (size_t at = 0; at < given.size(); ++at) {
    const char c = given[at];
    if (c == '<') {  // a tag
      const size_t end = given.find('>', at);
      if (end == std::string::npos) {
        text += c;
        continue;
      }
      at = end;
    } else if (c == '\\' && at + 1 < given.size() && given[at + 1] == 'f' && at + 2 < given.size() &&
               std::string_view("BIPR").find(given[at + 2]) != std::string_view::npos) {
      at += 2;  // a font change
    } else if (c == '\\' && at + 1 < given.size() && given[at + 1] == '&') {
      at += 1;  // a zero-width space
    } else if (c == '\n' && at + 2 < given.size() && given[at + 1] == '.' &&
               std::isupper(static_cast<unsigned char>(given[at + 2]))) {
      // a request line's name: the line's words follow it
      at += 2;
      while (at + 1 < given.size() && std::isupper(static_cast<unsigned char>(given[at + 1]))) ++at;
      if (at + 1 < given.size() && given[at + 1] == ' ') ++at;
      text += ' ';
    } else {
      text += c;
    }
  }
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"&quot;", "\""}, {"&amp;", "&"},
                                  {"&lt;", "<"}, {"&gt;", ">"}, {"\\-", "-"}, {"\\\\", "\\"}}) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  std::string folded;
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (folded.empty() || folded.back() != ' ') folded += ' ';
    } else {
      folded += c;
    }
  }
  return folded;
}

std::set<int> Codes() {
  std::set<int> codes;
  for (const ProblemCode& c : ProblemCodes()) codes.insert(c.code);
  return codes;
}

TEST(ProblemCodes, TheHelpAndTheManualRepeatTheTableWordForWord) {
  const std::string help = ::ReadBytes(ZEB_SOURCE_DIR "/app/help/marc_to_ascii.html");
  const std::string manual = ::ReadBytes(ZEB_SOURCE_DIR "/cli/zebrinet.1");
  const std::string plainHelp = Plain(help);
  const std::string plainManual = Plain(manual);
  for (const ProblemCode& c : ProblemCodes()) {
    SCOPED_TRACE(c.code);
    EXPECT_NE(plainHelp.find(c.meaning), std::string::npos);
    EXPECT_NE(plainManual.find(c.meaning), std::string::npos);
    if (c.withoutControlNumber) {
      EXPECT_NE(plainHelp.find(c.withoutControlNumber), std::string::npos);
      EXPECT_NE(plainManual.find(c.withoutControlNumber), std::string::npos);
    }
  }
  // The help's table has a row for each code, and no other.
  std::set<int> rows;
  static const std::regex row(R"(<tr><td>(\d+)</td><td>(error|warning)</td>)");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), row); it != std::sregex_iterator(); ++it) {
    const int code = std::stoi((*it)[1]);
    rows.insert(code);
    EXPECT_EQ((*it)[2] == "error", IsErrorCode(code)) << code;
  }
  EXPECT_EQ(rows, Codes());
}

// Every code the engine's problem list names is in the table.
TEST(ProblemCodes, CoverEveryCodeTheEngineWrites) {
  const std::string messages = ::ReadBytes(ZEB_SOURCE_DIR "/engine/src/messages.h");
  const size_t start = messages.find("enum class RecordProblem");
  ASSERT_NE(start, std::string::npos);
  const std::string list = messages.substr(start, messages.find("};", start) - start);
  std::set<int> written;
  static const std::regex code(R"(\bk\w+ = (\d+),)");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), code); it != std::sregex_iterator(); ++it)
    written.insert(std::stoi((*it)[1]));
  EXPECT_EQ(written, Codes());
}

TEST(ProblemMeaning, SaysWhatHappenedIncludingCasesThatShareACode) {
  // A record without a 001 that waited like a holdings record gets words of its own.
  EXPECT_NE(ProblemMeaning(6, false), ProblemMeaning(6, true));
  EXPECT_NE(ProblemMeaning(6, false).find("without a 001"), std::string::npos);
  EXPECT_NE(ProblemMeaning(1, false).find("waited like a holdings record"), std::string::npos);
  EXPECT_NE(ProblemMeaning(1, true).find("a holdings record"), std::string::npos);
  // Where the case does not change with the 001, neither do the words.
  EXPECT_EQ(ProblemMeaning(22, false), ProblemMeaning(22, true));
  EXPECT_EQ(ProblemMeaning(99, true), "unknown code 99");
}

TEST(ProblemsCsv, QuotesWhatNeedsQuotingAndEndsLinesWithCrLf) {
  std::vector<ProblemRow> rows;
  rows.push_back(ProblemFromEngine(15, "ocm 123", "Bestände, \"neu\"\nund alt", 22, 4711, 0));
  rows.push_back(ProblemFromEngine(3, "", "", 6, kUnknownProblemOffset, 1));
  // Bytes that are no UTF-8 are read as Latin-1: the list is UTF-8 whatever the run wrote.
  rows.push_back(ProblemFromEngine(4, "", "Caf\xe9", 29, 0, 0));
  const std::string csv = ProblemsCsv(rows);
  EXPECT_EQ(csv,
            "record,001,title,code,meaning,offset\r\n"
            "15,ocm 123,\"Bestände, \"\"neu\"\"\nund alt\",22,a bibliographic record with a title but no ISSN,4711\r\n"
            "holdings file 3,,,6,\"" + ProblemMeaning(6, false) + "\",\r\n"
            "4,,Café,29,a bibliographic record with an ISSN but no title,0\r\n");
}

}  // namespace
}  // namespace zeb::rules
