// hdm.bat: its text, the Perl root from the registry, how the file is written
// and how it is started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch.h"
#include "batch_scratch.h"
#include "platform/posix/registry_file.h"
#include "state.h"

using namespace zeb;
using namespace batchtest;

namespace {

// The worked example: Perl root C:\Perl, engine folder C:\Conv\.
const std::string kExampleFilter =
    R"("C:\Perl\bin\perl.exe" -I"C:\Perl\lib" "C:\Conv\dedupekey.pl"  -i "C:\Data\serials.txt"  -o "filtered.tmp" -b #)" "\n";
const std::string kExampleMain =
    R"("C:\Perl\bin\perl.exe" -I"C:\Perl\lib" "C:\Conv\hdm.pl" "filtered.tmp" "C:\Data\fix1.txt" "C:\Data\fix2.txt"  -o "D:\Load\torva.dat"  -m "D:\Load\torva.lhm" -l "D:\Load\torva.log" -b # -d "Ask at the desk" -i "Holdings:" -c "C:\Conv\holdout.cfg")" "\n";
const std::string kLoadLines =
    R"("C:\Perl\bin\perl.exe" -I"C:\Perl\lib" "C:\Conv\lhdimport.pl" -s "D:\Load\torva.dat" > "D:\Load\torva.lhd")" " \n"
    R"("C:\Perl\bin\perl.exe" -I"C:\Perl\lib" -n "C:\Conv\lhindex.pl" < "D:\Load\torva.lhm" > "D:\Load\torva.lhi")" " \n";
const std::string kTrailer =
    "@echo off\n"
    "echo Conversion to VX format complete\n"
    "echo Check the log file for any errors\n"
    "pause\n";

BatchRequest Example() {
  return {R"(C:\Data\serials.txt)", R"(D:\Load)", R"(C:\Data\fix1.txt;C:\Data\fix2.txt)", "dedupekey.pl",
          "Ask at the desk",        "Holdings:",  "#"};
}

// A request without filter and fix-up files.
BatchRequest Plain() { return {"in.txt", R"(D:\Load)", "", "", "", "", std::nullopt}; }

std::string Text(const BatchRequest& r) { return BatchText(r, R"(C:\Perl)", R"(C:\Conv\)"); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start + 1));
  return lines;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

TEST(BatchText, WorkedExample) {
  EXPECT_EQ(Text(Example()), kExampleFilter + kExampleMain + kLoadLines + kTrailer);
}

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
    EXPECT_EQ(Text(r), head + c.tail + "\n" + kLoadLines + kTrailer) << c.tail;
  }
}

TEST(BatchText, OutputDirectoryGetsOneSeparator) {
  BatchRequest r = Plain();
  const std::string plain = Text(r);
  r.outputDirectory = R"(D:\Load\)";
  EXPECT_EQ(Text(r), plain);

  // An empty directory leaves the load files bare: the scripts' current directory.
  r.outputDirectory = "";
  std::vector<std::string> lines = Lines(Text(r));
  ASSERT_EQ(lines.size(), 7u);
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
    std::vector<std::string> lines = Lines(Text(r));
    ASSERT_EQ(lines.size(), c.line.empty() ? 7u : 8u) << c.filter;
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
  // the texts exactly is checked through the batch runner.
  struct Case {
    const char* what;
    BatchRequest request;
    std::string expected;
  } cases[] = {
      {"percent and quotes in a message", {"in.txt", "", "", "", R"(50% off & "free")", "", std::nullopt},
       R"(-d "50%% off & ""free""")"},
      {"variable-like text", {"in.txt", "", "", "", "", "%PATH%", std::nullopt}, R"(-i "%%PATH%%")"},
      {"line breaks", {"in.txt", "", "", "", "", "one\r\ntwo\nthree", std::nullopt}, R"(-i "one  two three")"},
      {"plain delimiter", {"in.txt", "", "", "", "", "", "#"}, " -b # -c"},
      {"escaped tab delimiter", {"in.txt", "", "", "", "", "", R"(\t)"}, R"( -b \t -c)"},
      {"pipe delimiter", {"in.txt", "", "", "", "", "", "|"}, R"( -b "|" -c)"},
      {"blank delimiter", {"in.txt", "", "", "", "", "", " "}, R"( -b " " -c)"},
      {"tab delimiter", {"in.txt", "", "", "", "", "", "\t"}, " -b \"\t\" -c"},
      {"quote delimiter", {"in.txt", "", "", "", "", "", "\""}, R"( -b """" -c)"},
      {"percent delimiter", {"in.txt", "", "", "", "", "", "%"}, R"( -b "%%" -c)"},
      {"caret delimiter", {"in.txt", "", "", "", "", "", "^"}, R"( -b "^" -c)"},
      {"empty delimiter", {"in.txt", "", "", "", "", "", ""}, R"( -b "" -c)"},
      {"input name", {R"(C:\100%\a"b.txt)", "", "", "", "", "", std::nullopt}, R"("C:\100%%\a""b.txt")"},
      {"fix-up name", {"in.txt", "", R"(x&y%.fix;"q".fix)", "", "", "", std::nullopt}, R"("x&y%%.fix" """q"".fix" )"},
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

TEST(RegistryFile, ReadsTheKeysTextValuesInFileOrder) {
  const std::string key = R"(SOFTWARE\VARNEX INFORMATION\PERL5003)";
  const std::string regedit4 =
      "REGEDIT4\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n"
      "\"Path\"=\"wrong\"\r\n"
      "\r\n"
      "[hkey_local_machine\\software\\varnex information\\perl5003]\r\n"
      "; a comment\r\n"
      "\"Version\"=dword:00000005\r\n"
      "\"Blob\"=hex:01,02,\\\r\n"
      "  03,04\r\n"
      "@=\"default\"\r\n"
      "\"Path\"=\"C:\\\\Perl \\\"5\\\"\"\r\n"
      "\"Empty\"=\"\"\r\n"
      "not a value line\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VARNEX INFORMATION\\PERL5003\\Sub]\r\n"
      "\"Path\"=\"sub\"\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VARNEX INFORMATION\\PERL5003]\r\n"
      "\"empty\"=\"again\"\r\n"
      "\"Last\"=\"z\"\n";
  const platform::RegistryValues expected = {
      {"", "default"}, {"Path", R"(C:\Perl "5")"}, {"Empty", "again"}, {"Last", "z"}};
  EXPECT_EQ(platform::ReadRegistryKey(regedit4, key), expected);

  // The newer header, in UTF-16LE as the registry editor saves it.
  std::string version5 = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" + key +
                         "]\r\n\"Path\"=\"C:\\\\Perl\"\r\n\"Name\"=\"\xC3\xA9\xF0\x9F\x93\x9A\"\r\n";
  std::string utf16 = "\xFF\xFE";
  for (size_t i = 0; i < version5.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(version5[i]);
    if (c < 0x80) {
      utf16 += static_cast<char>(c);
      utf16 += '\0';
    } else if (c == 0xC3) {  // é
      utf16 += "\xE9";
      utf16 += '\0';
      ++i;
    } else {  // the four-byte character, as a surrogate pair
      utf16 += "\x3D\xD8\xDA\xDC";
      i += 3;
    }
  }
  const platform::RegistryValues wide = {{"Path", R"(C:\Perl)"}, {"Name", "\xC3\xA9\xF0\x9F\x93\x9A"}};
  EXPECT_EQ(platform::ReadRegistryKey(utf16, key), wide);
  EXPECT_EQ(platform::ReadRegistryKey("\xEF\xBB\xBF" + version5, key), wide);

  EXPECT_EQ(platform::ReadRegistryKey("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\" + key + "]\r\n", key),
            platform::RegistryValues{});
  EXPECT_FALSE(platform::ReadRegistryKey("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"Path\"=\"x\"\r\n", key));
  EXPECT_FALSE(platform::ReadRegistryKey("[HKEY_LOCAL_MACHINE\\" + key + "]\r\n\"Path\"=\"x\"\r\n", key));
  EXPECT_FALSE(platform::ReadRegistryKey("", key));
}

TEST(PerlRoot, FoundByExactNameWithinTheBufferLimits) {
  ScratchDir scratch;
  const std::string file = (scratch / "hklm.reg").string();
  ScopedEnv registry("ZEBRINET_REGISTRY", file.c_str());
  const std::string name127(127, 'n');
  const std::string data259(259, 'd');
  struct Case {
    const char* what;
    std::string registryText;
    std::optional<std::string> root;
  } cases[] = {
      {"first value", PerlRegistry({{"Path", "/usr"}}), "/usr"},
      {"not the first value", PerlRegistry({{"Version", "5.003"}, {"Home", "x"}, {"Path", "/usr"}}), "/usr"},
      {"no such value", PerlRegistry({{"Version", "5.003"}}), std::nullopt},
      {"case differs", PerlRegistry({{"path", "/usr"}}), std::nullopt},
      {"longest name before it", PerlRegistry({{name127, "x"}, {"Path", "/usr"}}), "/usr"},
      {"too long a name before it", PerlRegistry({{name127 + "n", "x"}, {"Path", "/usr"}}), std::nullopt},
      {"too long a name after it", PerlRegistry({{"Path", "/usr"}, {name127 + "n", "x"}}), "/usr"},
      {"longest data", PerlRegistry({{"Path", data259}}), data259},
      {"too long data", PerlRegistry({{"Path", data259 + "d"}}), std::nullopt},
      {"too long data before it", PerlRegistry({{"Other", data259 + "d"}, {"Path", "/usr"}}), std::nullopt},
      {"no key", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Perl]\r\n\"Path\"=\"/usr\"\r\n", std::nullopt},
  };
  for (const Case& c : cases) {
    WriteFile(file, c.registryText);
    EXPECT_EQ(FindPerlRoot(), c.root) << c.what;
  }
  std::filesystem::remove(file);
  EXPECT_EQ(FindPerlRoot(), std::nullopt) << "no registry file";
}

namespace {

// A stand-in program that records its arguments in "<its path>.args".
constexpr const char* kRecorder = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args\"\n";

class Generation : public ::testing::Test {
 protected:
  void SetUp() override {
    registryFile_ = (scratch_ / "hklm.reg").string();
    registry_.emplace("ZEBRINET_REGISTRY", registryFile_.c_str());
    WriteFile(registryFile_, PerlRegistry({{"Path", R"(C:\Perl)"}}));
    folder_ = scratch_.dir();
    engine().engineDirectory = folder_;
    // Starting the batch file only records how it was started.
    WriteScript(scratch_ / "batchrun", kRecorder);
  }
  void TearDown() override { engine().engineDirectory.clear(); }

  int32_t Generate(const BatchRequest& r) {
    std::string input(r.input), out(r.outputDirectory), fixups(r.fixupList), filter(r.filterScript),
        message(r.overrideMessage), preceding(r.precedingMessage);
    std::optional<std::string> delimiter;
    if (r.delimiter) delimiter.emplace(*r.delimiter);
    return GenerateBatch(input.c_str(), out.c_str(), fixups.c_str(), filter.c_str(), message.c_str(),
                         preceding.c_str(), delimiter ? delimiter->c_str() : nullptr);
  }

  std::string BatchPath() const { return folder_ + "hdm.bat"; }

  QuietLaunch quiet_;
  ScratchDir scratch_;
  std::string registryFile_;
  std::optional<ScopedEnv> registry_;
  std::string folder_;
};

}  // namespace

TEST_F(Generation, WritesTheWorkedExampleByteForByteAndRunsIt) {
  ASSERT_EQ(Generate(Example()), kBatchRun);
  std::string expected = ReplaceAll(kExampleFilter + kExampleMain + kLoadLines + kTrailer, R"(C:\Conv\)", folder_);
  EXPECT_EQ(ReadFile(BatchPath()), ReplaceAll(expected, "\n", "\r\n"));
  EXPECT_EQ(ReadRecord(scratch_ / "batchrun.args"), std::vector<std::string>{BatchPath()});

  // Every call writes the file anew.
  ASSERT_EQ(Generate(Plain()), kBatchRun);
  EXPECT_EQ(ReadFile(BatchPath()).find("dedupekey"), std::string::npos);
}

TEST_F(Generation, WithoutPerlNothingIsWrittenOrRun) {
  WriteFile(BatchPath(), "earlier");
  for (const std::string& text : {PerlRegistry({{"Version", "5.003"}}), std::string("REGEDIT4\r\n")}) {
    WriteFile(registryFile_, text);
    EXPECT_EQ(Generate(Example()), kNoPerl);
  }
  std::filesystem::remove(registryFile_);
  EXPECT_EQ(Generate(Example()), kNoPerl);
  EXPECT_EQ(ReadFile(BatchPath()), "earlier");
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "batchrun.args"));
}

TEST_F(Generation, ABatchFileThatCannotBeCreatedGives119) {
  std::filesystem::create_directory(BatchPath());
  EXPECT_EQ(Generate(Example()), kNoBatchFile);
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "batchrun.args"));
}

TEST_F(Generation, NothingToRunTheBatchFileGives119) {
  std::filesystem::remove(scratch_ / "batchrun");
  EXPECT_EQ(Generate(Example()), kNoBatchFile);
  EXPECT_TRUE(std::filesystem::exists(BatchPath()));
}

TEST_F(Generation, StartsTheInterpreterTheRunnerOrATerminal) {
  WriteScript(scratch_ / "cmd", kRecorder);
  WriteScript(scratch_ / "term", kRecorder);
  const std::string cmd = (scratch_ / "cmd").string();
  const std::string term = (scratch_ / "term").string();
  const std::string runner = folder_ + "batchrun";
  struct Case {
    const char* what;
    const char* comspec;
    std::optional<std::string> terminal;  // absent: unset
    const char* display;
    std::string starts;  // the program expected to start
    std::vector<std::string> args;
  } cases[] = {
      {"interpreter", cmd.c_str(), "", ":9", "cmd", {"/c", "\"" + BatchPath() + "\""}},
      {"interpreter missing", "/nonexistent/cmd", "", nullptr, "batchrun", {BatchPath()}},
      {"no window wanted", nullptr, "", ":9", "batchrun", {BatchPath()}},
      {"terminal window", nullptr, term + " -hold", ":9", "term", {"-hold", "-e", runner, BatchPath()}},
      {"terminal without display", nullptr, term, nullptr, "batchrun", {BatchPath()}},
      {"terminal missing", nullptr, "/nonexistent/xterm", ":9", "batchrun", {BatchPath()}},
      {"default terminal without display", nullptr, std::nullopt, nullptr, "batchrun", {BatchPath()}},
  };
  for (const Case& c : cases) {
    for (const char* program : {"cmd", "term", "batchrun"}) std::filesystem::remove(scratch_ / (std::string(program) + ".args"));
    ScopedEnv comspec("COMSPEC", c.comspec);
    ScopedEnv terminal("ZEBRINET_TERMINAL", c.terminal ? c.terminal->c_str() : nullptr);
    ScopedEnv display("DISPLAY", c.display);
    ASSERT_EQ(Generate(Plain()), kBatchRun) << c.what;
    for (const char* program : {"cmd", "term", "batchrun"}) {
      std::filesystem::path record = scratch_ / (std::string(program) + ".args");
      if (c.starts == program) {
        EXPECT_EQ(ReadRecord(record), c.args) << c.what;
      } else {
        EXPECT_FALSE(std::filesystem::exists(record)) << c.what << ": " << program << " started";
      }
    }
  }
}
