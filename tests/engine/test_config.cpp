// holdout.cfg: its lines, which of them set what, and the two text exports.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config.h"
#include "loaded_engine.h"
#include "scratch_folder.h"
#include "state.h"

using namespace zeb;
using namespace std::string_literals;

namespace {

using Text = std::optional<std::string>;

// The expected values after a file is read; a field left at its default stands for what a freshly
// reset engine keeps when no line sets it, as the "not settings" case shows.
struct Settings {
  Text preceding{}, override{}, biblio{}, holdings{}, marcType{};
  int16_t link = 0;
  bool recover = false;
};

// Each check carries the letter of the key that sets the field, so a failure names the line of
// holdout.cfg at fault.
void ExpectSettings(const Settings& want) {
  const ConfigTexts& c = engine().config;
  EXPECT_EQ(c.preceding, want.preceding) << "I";
  EXPECT_EQ(c.override, want.override) << "D";
  EXPECT_EQ(c.biblioList, want.biblio) << "B";
  EXPECT_EQ(c.holdingsList, want.holdings) << "H";
  EXPECT_EQ(c.marcTypeText, want.marcType) << "F";
  EXPECT_EQ(engine().config.holdingsLink, want.link) << "S";
  EXPECT_EQ(engine().config.recover, want.recover) << "R";
}

// Calls NextConfigLine until it takes no characters, collecting each line; every line must fit the
// capacity, and the calls must leave pos at the end of the text.
std::vector<std::string> Lines(const std::string& text, size_t capacity) {
  std::vector<std::string> lines;
  std::string line;
  size_t pos = 0;
  for (size_t consumed; (consumed = NextConfigLine(line, capacity, text, pos)) > 0;) {
    EXPECT_LE(line.size(), capacity);
    lines.push_back(line);
  }
  EXPECT_EQ(pos, text.size());
  return lines;
}

}  // namespace

TEST(ConfigLines, SplitAtLineFeedsAndAtTheCapacity) {
  struct Case {
    const char* what;
    std::string text;
    size_t capacity;
    std::vector<std::string> lines;
  } cases[] = {
      {"lines", "I:a\nD:b", 255, {"I:a", "D:b"}},
      {"empty lines count", "\n\nx\n", 255, {"", "", "x"}},
      {"empty text", "", 255, {}},
      {"carriage return kept", "a\rb\n", 255, {"a\rb"}},
      {"long line: the rest is the next line", "abcdefgh\n", 3, {"abc", "def", "gh"}},
      {"line of exactly the capacity", "abc\nd", 3, {"abc", "", "d"}},
  };
  // With capacity 3, "abc\nd" fills the first line, so the line feed after it ends a second, empty
  // line before "d".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Lines(c.text, c.capacity), c.lines);
  }
  // With pos already at the end of the five-character text, the call takes nothing and clears the
  // line rather than leaving "old" in it.
  std::string line = "old";
  size_t pos = 5;
  EXPECT_EQ(NextConfigLine(line, 255, "I:abc", pos), 0u);
  EXPECT_EQ(line, "");
}

TEST(ConfigFile, SettingsFromTheFile) {
  // "I:" plus 253 characters is exactly 255, so the "D:rest" that follows without a line feed is
  // read as a line of its own.
  const std::string longValue(253, 'v');
  struct Case {
    const char* what;
    std::string bytes;
    Settings want;
  } cases[] = {
      // A log file name (key L) plays no part: the run's log is the one Convert is given.
      {"every key", "I:Holdings:\nD:See the library catalogue\nB:245/a\nH:852/ab,866/a*\nL:run.log\nF:1\nS:1\n",
       {"Holdings:", "See the library catalogue", "245/a", "852/ab,866/a*", "1", 1}},
      {"CR LF line ends leave no CR", "I:one\r\nD:two\r\n", {.preceding = "one", .override = "two"}},
      {"empty value passes, a later one sets", "I:\nI:later\n", {.preceding = "later"}},
      {"first text wins", "D:first\nD:second\n", {.override = "first"}},
      {"last S wins", "S:1\nS:2\n", {.link = 2}},
      {"S not a number gives 0", "S:1\nS:x\n", {.link = 0}},
      {"S read as a 16-bit number", "S: -40000\n", {.link = 25536}},
      {"R not 0 goes on past damaged records", "R:1\n", {.recover = true}},
      {"last R wins", "R:1\nR:0\n", {.recover = false}},
      {"R not a number is off", "R:1\nR:yes\n", {.recover = false}},
      {"blanks in values stay", "I: lead and trail \n", {.preceding = " lead and trail "}},
      {"not settings", " I:blank\ni:lower\nI-no colon\nX:other\nI\n", {}},
      {"last line without line feed", "F:3", {.marcType = "3"}},
      {"lone CR stays in the value", "H:a\rb\n", {.holdings = "a\rb"}},
      {"the rest of a line over 255 is a line of its own",
       "I:" + longValue + "D:rest\nB:next\n", {.preceding = longValue, .override = "rest", .biblio = "next"}},
      {"a NUL ends the text", "I:a\nD:b\0c\nB:x\n"s, {.preceding = "a", .override = "b"}},
      {"only the first 1024 characters", std::string(1000, '\n') + "I:first\nH:852/ab,866/a*,866/z\n",
       {.preceding = "first", .holdings = "852/ab,866/a*,"}},
      {"1024 counted after each CR LF pair became one line feed", [] {
         // 1000 pairs count as 1000 characters, so 1000 plus "H:852/ab" and its line feed makes
         // 1009, inside 1024; in the case above, 1000 line feeds plus "I:first\n" make 1008,
         // leaving 16 characters, which is why H ends at "866/a*,".
         std::string s;
         for (int i = 0; i < 1000; ++i) s += "\r\n";
         return s + "H:852/ab\r\n";
       }(),
       {.holdings = "852/ab"}},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset keeps values from one case out of the next; without it, "first text wins" would
    // see the D of earlier cases.
    engine() = {};
    folder.Write("holdout.cfg", c.bytes);
    ReadConfigFile(folder.dir() + "holdout.cfg");
    ExpectSettings(c.want);
  }
}

// The settings are set by hand before the read, so a missing file must leave them unchanged rather
// than clearing them.
TEST(ConfigFile, AMissingFileLeavesTheSettingsAsTheyAre) {
  ScratchFolder folder;
  engine() = {};
  engine().config.override = "kept";
  engine().config.holdingsLink = 3;
  ReadConfigFile(folder.dir() + "holdout.cfg");
  ExpectSettings({.override = "kept", .link = 3});
}

TEST(ConfigExports, TextsComeFromTheLibrarysFolder) {
  {
    // An engine with no holdout.cfg in its folder returns null for both texts, not an empty
    // string.
    LoadedEngine none;
    EXPECT_EQ(none.GetPrecedingMessageText(), nullptr);
    EXPECT_EQ(none.GetOverrideMessageText(), nullptr);
  }
  // The empty D line passes and the later one sets, the CR of each CR LF is dropped, and the blank
  // after "I:" stays.
  LoadedEngine e({{"holdout.cfg", "I: Holdings:\r\nD:\r\nD:See the catalogue\r\n"}});
  EXPECT_STREQ(e.GetPrecedingMessageText(), " Holdings:");
  EXPECT_STREQ(e.GetOverrideMessageText(), "See the catalogue");
}
