// hdm.bat: its text, the same on every platform.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "batch_examples.h"

using namespace zeb;
using namespace batchtest;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start + 1));
  return lines;
}

}  // namespace

TEST(BatchText, WorkedExample) { EXPECT_EQ(Text(Example()), kExampleBatch); }

TEST(BatchText, EachOptionKeySelectsItsTemplate) {
  const std::string head =
      R"("C:\Perl\bin\perl.exe" -I"C:\Perl\lib" "C:\Conv\hdm.pl" "in.txt"  -o "D:\Load\torva.dat"  -m "D:\Load\torva.lhm" -l "D:\Load\torva.log")";
  struct Case {
    bool delimiter, message, preceding;
    std::string tail;
  } cases[] = {
      {false, false, false, R"( -c "C:\Conv\holdout.cfg")"},
      {true, false, false, R"( -b # -c "C:\Conv\holdout.cfg")"},
      {false, true, false, R"( -d "Ask" -c "C:\Conv\holdout.cfg")"},
      {true, true, false, R"( -b # -d "Ask" -c "C:\Conv\holdout.cfg")"},
      {false, false, true, R"( -i "Pre" -c "C:\Conv\holdout.cfg")"},
      {true, false, true, R"( -b # -i "Pre" -c "C:\Conv\holdout.cfg")"},
      {false, true, true, R"( -d "Ask" -i "Pre" -c "C:\Conv\holdout.cfg")"},
      {true, true, true, R"( -b # -d "Ask" -i "Pre" -c "C:\Conv\holdout.cfg")"},
  };
  for (const Case& c : cases) {
    BatchRequest r = Plain();
    if (c.delimiter) r.delimiter = "#";
    if (c.message) r.overrideMessage = "Ask";
    if (c.preceding) r.precedingMessage = "Pre";
    EXPECT_EQ(CommandLines(Text(r)), Lines(head + c.tail + "\n" + kLoadLines)) << c.tail;
  }
}

TEST(BatchText, OutputDirectoryGetsOneSeparator) {
  BatchRequest r = Plain();
  const std::string plain = Text(r);
  r.outputDirectory = R"(D:\Load\)";
  EXPECT_EQ(Text(r), plain);

  // An empty directory leaves the load files bare: the scripts' current directory.
  r.outputDirectory = "";
  std::vector<std::string> lines = CommandLines(Text(r));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(R"("in.txt"  -o "torva.dat"  -m "torva.lhm" -l "torva.log" -c)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(R"(-s "torva.dat" > "torva.lhd" )"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(R"(< "torva.lhm" > "torva.lhi" )"), std::string::npos) << lines[2];

  // A folder written with "/" is not given a backslash after it.
  r.outputDirectory = "/srv/load/";
  EXPECT_NE(Text(r).find(R"(-o "/srv/load/torva.dat")"), std::string::npos);
}

TEST(BatchText, MessageTextsAreCutTo510Characters) {
  BatchRequest r = Plain();
  const std::string message(600, 'm');
  const std::string preceding(600, 'p');
  r.overrideMessage = message;
  r.precedingMessage = preceding;
  EXPECT_NE(Text(r).find("-d \"" + std::string(510, 'm') + "\" -i \"" + std::string(510, 'p') + "\" -c"),
            std::string::npos);

  // A UTF-8 character is never split: the cut falls before it.
  struct Case {
    std::string text;
    size_t kept;
  } cases[] = {
      {std::string(510, 'x'), 510},
      {std::string(509, 'x') + "\xC3\xA9" + "tail", 509},          // two bytes at 509..510
      {std::string(508, 'x') + "\xE2\x82\xAC" + "tail", 508},      // three bytes at 508..510
      {std::string(510, 'x') + "\xC3\xA9", 510},                   // begins right at the cut
      {std::string(508, 'x') + "\xC3\xA9" + "tail", 510},          // ends right at the cut
      {std::string(507, 'x') + "\xF0\x9F\x93\x9A" + "tail", 507},  // four bytes at 507..510
  };
  for (const Case& c : cases) EXPECT_EQ(CutMessage(c.text), c.text.substr(0, c.kept)) << c.kept;
}

TEST(BatchText, FilterStepByName) {
  const std::string bare = R"("C:\Perl\bin\perl.exe" -I"C:\Perl\lib" )";
  struct Case {
    std::string filter;
    std::string line;  // the filter line, or empty when the step does not run
  } cases[] = {
      {"", ""},
      {"hdm.pl", ""},
      {"lhdimport.pl", ""},
      {"lhindex.pl", ""},
      {R"(C:\Scripts\hdm.pl)", ""},  // the base name is compared
      {"/opt/zeb/lhindex.pl", ""},
      {"HDM.PL", bare + R"("C:\Conv\HDM.PL"  -i "in.txt"  -o "filtered.tmp" )" "\n"},
      {"dedupekey.pl", bare + R"("C:\Conv\dedupekey.pl"  -i "in.txt"  -o "filtered.tmp" )" "\n"},
      {R"(C:\Scripts\dedupe.pl)", bare + R"("C:\Scripts\dedupe.pl"  -i "in.txt"  -o "filtered.tmp" )" "\n"},
      {R"(\\server\scripts\dedupe.pl)", bare + R"("\\server\scripts\dedupe.pl"  -i "in.txt"  -o "filtered.tmp" )" "\n"},
      {"/opt/zeb/dedupe.pl", bare + R"("/opt/zeb/dedupe.pl"  -i "in.txt"  -o "filtered.tmp" )" "\n"},
  };
  for (const Case& c : cases) {
    BatchRequest r = Plain();
    r.filterScript = c.filter;
    std::vector<std::string> lines = CommandLines(Text(r));
    ASSERT_EQ(lines.size(), c.line.empty() ? 3u : 4u) << c.filter;
    if (!c.line.empty()) {
      EXPECT_EQ(lines[0], c.line) << c.filter;
    }
    // The main line reads the filter's output when the filter ran, else the input.
    const std::string& main = lines[c.line.empty() ? 0 : 1];
    EXPECT_NE(main.find(c.line.empty() ? R"(hdm.pl" "in.txt"  -o)" : R"(hdm.pl" "filtered.tmp"  -o)"),
              std::string::npos)
        << c.filter << ": " << main;
  }
}

TEST(BatchText, FixupListsSkipEmptyPieces) {
  struct Case {
    std::string list;
    std::string quoted;
  } cases[] = {
      {"a.fix;b.fix", R"("a.fix" "b.fix" )"},
      {";a.fix;;b.fix;", R"("a.fix" "b.fix" )"},
      {";;;", ""},
      {"", ""},
      {" my fix.txt ;b", R"(" my fix.txt " "b" )"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedFixupList(c.list), c.quoted) << c.list;
}

TEST(BatchText, TextsAreWrittenSoTheInterpreterPassesThemOn) {
  // How each kind of value stands in hdm.bat; that the scripts then receive
  // the texts exactly is checked through the batch runner and, on Windows,
  // through cmd.exe and the C runtime.
  struct Case {
    const char* what;
    BatchRequest request;
    std::string expected;
  } cases[] = {
      // A quote in a value is \" for the runtime and turns the interpreter's
      // quoting: after it, active characters get a caret.
      {"percent and quotes in a message", {"in.txt", "", "", "", R"(50% off & "free")", "", std::nullopt},
       R"(-d "50%% off & \"free\"" -c)"},
      {"active character after one quote", {"in.txt", "", "", "", R"(a"&b)", "", std::nullopt}, R"(-d "a\"^&b" -c)"},
      {"trailing backslash", {"in.txt", "", "", "", R"(Siehe C:\Bestand\)", "", std::nullopt},
       R"(-d "Siehe C:\Bestand\\" -c)"},
      {"backslash and quote", {"in.txt", "", "", "", R"(a\"b)", "", std::nullopt}, R"(-d "a\\\"b" -c)"},
      {"variable-like text", {"in.txt", "", "", "", "", "%PATH%", std::nullopt}, R"(-i "%%PATH%%")"},
      {"plain delimiter", {"in.txt", "", "", "", "", "", "#"}, " -b # -c"},
      {"escaped tab delimiter", {"in.txt", "", "", "", "", "", R"(\t)"}, R"( -b \t -c)"},
      {"pipe delimiter", {"in.txt", "", "", "", "", "", "|"}, R"( -b "|" -c)"},
      {"blank delimiter", {"in.txt", "", "", "", "", "", " "}, R"( -b " " -c)"},
      {"quote delimiter", {"in.txt", "", "", "", "", "", "\""}, R"( -b "\"" -c)"},
      {"escaped quote delimiter", {"in.txt", "", "", "", "", "", R"(\")"}, R"( -b "\\\"" -c)"},
      {"percent delimiter", {"in.txt", "", "", "", "", "", "%"}, R"( -b "%%" -c)"},
      {"caret delimiter", {"in.txt", "", "", "", "", "", "^"}, R"( -b "^" -c)"},
      {"empty delimiter", {"in.txt", "", "", "", "", "", ""}, R"( -b "" -c)"},
      {"input name", {R"(C:\100%\a"b.txt)", "", "", "", "", "", std::nullopt}, R"("C:\100%%\a\"b.txt")"},
      {"fix-up name", {"in.txt", "", R"(x&y%.fix;"q".fix)", "", "", "", std::nullopt},
       R"("x&y%%.fix" "\"q\".fix" )"},
  };
  for (const Case& c : cases) {
    std::string text = Text(c.request);
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.what << ":\n" << text;
  }
  // Nothing is cut but the message texts.
  BatchRequest longInput = Plain();
  std::string name(3000, 'n');
  longInput.input = name;
  EXPECT_NE(Text(longInput).find("\"" + name + "\""), std::string::npos);
}

TEST(BatchText, ArgumentsFollowTheRuntimesBackslashRule) {
  struct Case {
    std::string text;
    bool quoteFollows;
    std::string written;
  } cases[] = {
      {R"(C:\Perl)", false, R"(C:\Perl)"},
      {R"(C:\Perl\)", false, R"(C:\Perl\)"},  // more of the word follows
      {R"(C:\Perl\)", true, R"(C:\Perl\\)"},
      {R"(a\\)", true, R"(a\\\\)"},
      {"\"", true, R"(\")"},
      {R"(\")", true, R"(\\\")"},
      {R"(\\")", true, R"(\\\\\")"},
      {R"(a\b"c\)", true, R"(a\b\"c\\)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ArgumentText(c.text, c.quoteFollows), c.written) << c.text;
}

TEST(BatchText, EachStepStopsTheChainWithItsName) {
  // Without a filter there is no filter step to stop at.
  const std::string plain = Text(Plain());
  EXPECT_EQ(plain.find("filter"), std::string::npos);
  EXPECT_NE(plain.find("@if not \"%errorlevel%\"==\"0\" goto hdm\n"), std::string::npos);

  // A filter name the interpreter would act on is shown as it is.
  BatchRequest r = Plain();
  r.filterScript = "a&b %x% ^c|d<e>.pl";
  EXPECT_NE(Text(r).find("echo The holdings load stopped: the filter a^&b %%x%% ^^c^|d^<e^>.pl failed."),
            std::string::npos)
      << Text(r);
}

TEST(RunOutcome, TheStatusFileTellsHowTheRunEnded) {
  BatchRequest withFilter = Plain();
  withFilter.filterScript = "dedupekey.pl";
  const std::string stopped = "The holdings load stopped: ";
  const std::string notComplete = " failed. The load files are not complete.\r\n";
  const std::string ended = "hdm.bat ended before its last step had run. The load files are not complete.\r\n";
  struct Case {
    std::optional<std::string> status;
    int32_t result;
    std::string message;
  } cases[] = {
      {"complete\n", kGenerated, ""},
      {"complete \n", kGenerated, ""},
      {"filter\n", kStepFailed, stopped + "the filter dedupekey.pl" + notComplete},
      {"hdm\n", kStepFailed, stopped + "hdm.pl" + notComplete},
      {"import\n", kStepFailed, stopped + "lhdimport.pl" + notComplete},
      {"index\n", kStepFailed, stopped + "lhindex.pl" + notComplete},
      // Started, then closed or stopped before any end was written, or a stranger's file.
      {"started\n", kStepFailed, ended},
      {"", kStepFailed, ended},
      {"completed\n", kStepFailed, ended},
      // Never started: not even its first line ran.
      {std::nullopt, kNoBatchFile,
       "hdm.bat could not be started: xterm ended with status 1 without running it. Nothing of the holdings load has "
       "run.\r\n"},
  };
  for (const Case& c : cases) {
    const RunOutcome outcome = OutcomeOfRun(c.status, withFilter, "xterm ended with status 1 without running it");
    EXPECT_EQ(outcome.result, c.result) << c.status.value_or("(none)");
    EXPECT_EQ(outcome.message, c.message) << c.status.value_or("(none)");
  }
  // Why it never ran, as far as is known.
  EXPECT_EQ(NotStartedReason({"xterm", true, 1}), "xterm ended with status 1 without running it");
  EXPECT_EQ(NotStartedReason({"cmd.exe", true, std::nullopt}), "cmd.exe ended without running it");
  EXPECT_EQ(NotStartedReason({"/opt/batchrun", false, std::nullopt}), "/opt/batchrun could not be started");
}

// Where the engine's folder can't be written: the scripts beside the engine,
// a filter from the user's folder, hdm.bat's status in the user's folder,
// the settings shipped with the system. Each text is checked where it goes.
TEST(BatchText, EachPlaceIsNamedWhereItIsUsed) {
  const BatchPlaces places{"/usr/lib/zebrinet/", "/home/Bestände é/zebrinet/", "/home/Bestände é/zebrinet/",
                           "/usr/share/zebrinet/holdout.cfg"};
  const std::string text = BatchText(Example(), "/usr", places);
  for (const char* wanted : {R"("/usr/lib/zebrinet/hdm.pl")", R"("/usr/lib/zebrinet/lhdimport.pl")",
                             R"("/usr/lib/zebrinet/lhindex.pl")", R"("/home/Bestände é/zebrinet/dedupekey.pl")",
                             R"(-c "/usr/share/zebrinet/holdout.cfg")", R"(>"/home/Bestände é/zebrinet/hdm.status")"})
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " is not in\n" << text;
  EXPECT_EQ(text.find("/usr/lib/zebrinet/hdm.status"), std::string::npos);
  EXPECT_EQ(text.find("/usr/lib/zebrinet/dedupekey.pl"), std::string::npos);

  const auto reaches = [](std::string_view t) { return t.find('~') == std::string_view::npos; };
  struct Case {
    BatchPlaces places;
    std::optional<RefusedText> refused;
  } cases[] = {
      {places, std::nullopt},
      {{"/usr/lib/zebrinet/", "/home/~/", "/home/~/", "/usr/share/zebrinet/holdout.cfg"},
       RefusedText{"the folder of hdm.bat", "/home/~/"}},
      {{"/usr/lib/zebrinet/", "/home/~/", "/home/a/", "/usr/share/zebrinet/holdout.cfg"},
       RefusedText{"the filter's folder", "/home/~/"}},
      {{"/usr/lib/zebrinet/", "/home/a/", "/home/a/", "/etc/~/holdout.cfg"},
       RefusedText{"the settings file", "/etc/~/holdout.cfg"}},
      // A quote in the folder of hdm.bat: the interpreter writes its status there.
      {{"/usr/lib/zebrinet/", "/home/a/", R"(/home/"b/)", "/usr/share/zebrinet/holdout.cfg"},
       RefusedText{"the folder of hdm.bat", R"(/home/"b/)"}},
  };
  for (const Case& c : cases) {
    const std::optional<RefusedText> refused = FirstRefusedText(Example(), "/usr", c.places, reaches);
    ASSERT_EQ(refused.has_value(), c.refused.has_value()) << c.places.data;
    if (refused) {
      EXPECT_EQ(refused->what, c.refused->what);
      EXPECT_EQ(refused->text, c.refused->text);
    }
  }
}

TEST(RefusedTexts, TheFirstTextThatCannotReachTheScriptsIsNamed) {
  // "~" stands for a character the system cannot hand on.
  const auto reaches = [](std::string_view text) { return text.find('~') == std::string_view::npos; };
  const std::string longMessage = std::string(510, 'm') + "~";
  struct Case {
    const char* what;
    BatchRequest request;
    std::string perlRoot, folder;
    std::optional<RefusedText> refused;
  } cases[] = {
      {"all pass", Example(), R"(C:\Perl)", R"(C:\Conv\)", std::nullopt},
      {"Perl folder", Example(), R"(C:\Perl~)", R"(C:\Conv~\)", RefusedText{"the Perl folder", R"(C:\Perl~)"}},
      {"engine folder", Example(), R"(C:\Perl)", R"(C:\Conv~\)", RefusedText{"the scripts' folder", R"(C:\Conv~\)"}},
      {"filter", {"in~.txt", "", "", "dedupe~.pl", "", "", std::nullopt}, "P", "C",
       RefusedText{"the filter script", "dedupe~.pl"}},
      {"filter that does not run", {"in.txt", "", "", "hdm.pl", "", "~", std::nullopt}, "P", "C",
       RefusedText{"the preceding text", "~"}},
      {"input", {"in~.txt", "out~", "", "", "", "", std::nullopt}, "P", "C", RefusedText{"the input file", "in~.txt"}},
      {"second fix-up", {"in.txt", "", "a.fix;;b~.fix", "", "", "", std::nullopt}, "P", "C",
       RefusedText{"the fix-up file", "b~.fix"}},
      {"output folder", {"in.txt", "out~", "", "", "~", "", std::nullopt}, "P", "C",
       RefusedText{"the output folder", "out~"}},
      {"delimiter", {"in.txt", "", "", "", "~", "", "~"}, "P", "C", RefusedText{"the delimiter", "~"}},
      {"default message", {"in.txt", "", "", "", "Ask ~", "~", std::nullopt}, "P", "C",
       RefusedText{"the default message", "Ask ~"}},
      // Only what reaches the scripts counts: the part of a message beyond its cut does not.
      {"cut message", {"in.txt", "", "", "", longMessage, "", std::nullopt}, "P", "C", std::nullopt},
      // The interpreter's redirections can't name a file with a quote.
      {"quote in the output folder", {"in.txt", R"(out"x)", "", "", "", "", std::nullopt}, "P", "C",
       RefusedText{"the output folder", R"(out"x)"}},
      // Control characters, whatever the system: they end or bend a line of the batch file.
      {"line break", {"in.txt", "", "", "", "one\r\ntwo", "", std::nullopt}, "P", "C",
       RefusedText{"the default message", "one\r\ntwo", '\r'}},
      {"Ctrl-Z", {"in.txt", "", "", "", "", "a\x1A", std::nullopt}, "P", "C",
       RefusedText{"the preceding text", "a\x1A", '\x1A'}},
      {"tab delimiter", {"in.txt", "", "", "", "", "", "\t"}, "P", "C", RefusedText{"the delimiter", "\t", '\t'}},
      {"U+0001 in a name", {"in\x01.txt", "", "", "", "", "", std::nullopt}, "P", "C",
       RefusedText{"the input file", "in\x01.txt", '\x01'}},
  };
  for (const Case& c : cases) {
    const std::optional<RefusedText> refused = FirstRefusedText(c.request, c.perlRoot, c.folder, reaches);
    ASSERT_EQ(refused.has_value(), c.refused.has_value()) << c.what;
    if (refused) {
      EXPECT_EQ(refused->what, c.refused->what) << c.what;
      EXPECT_EQ(refused->text, c.refused->text) << c.what;
      EXPECT_EQ(refused->control, c.refused->control) << c.what;
    }
  }
  // Named by their codes, so that the message stays one readable line.
  EXPECT_EQ(RefusalMessage({"the default message", "one\r\ntwo", '\r'}),
            "hdm.bat was not written: the default message \"oneU+000DU+000Atwo\" holds the control character "
            "U+000D, which can't reach the Perl scripts in a command line.\r\n");
}
