// hdm.bat on Linux: the Perl root from the registry file, how the file is
// written and how it is started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch.h"
#include "batch_examples.h"
#include "batch_scratch.h"
#include "joined.h"
#include "platform/posix/registry_file.h"
#include "state.h"
#include "utf16.h"

using namespace zeb;
using namespace batchtest;

TEST(RegistryFile, ReadsTheKeysTextValuesInFileOrder) {
  const std::string key = R"(SOFTWARE\VARNEX INFORMATION\PERL5003)";
  // The dword value, the hex value with its continued line, the comment and the stray line all
  // stay out of the result. The last line ends in a bare \n and is still read.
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
  // Utf16 writes little-endian with an FF FE mark here. The UTF-8 form with an EF BB BF mark below
  // must give the same values.
  const std::string utf16 = Utf16(version5);
  const platform::RegistryValues wide = {{"Path", R"(C:\Perl)"}, {"Name", "\xC3\xA9\xF0\x9F\x93\x9A"}};
  EXPECT_EQ(platform::ReadRegistryKey(utf16, key), wide);
  EXPECT_EQ(platform::ReadRegistryKey("\xEF\xBB\xBF" + version5, key), wide);

  // A key with no values gives an empty list. This differs from the false result when the key, the
  // header line or the whole text is missing.
  EXPECT_EQ(platform::ReadRegistryKey("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\" + key + "]\r\n", key),
            platform::RegistryValues{});
  EXPECT_FALSE(platform::ReadRegistryKey("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"Path\"=\"x\"\r\n", key));
  EXPECT_FALSE(platform::ReadRegistryKey("[HKEY_LOCAL_MACHINE\\" + key + "]\r\n\"Path\"=\"x\"\r\n", key));
  EXPECT_FALSE(platform::ReadRegistryKey("", key));
}

// FindPerlRoot looks for a value named exactly Path in the file that ZEBRINET_REGISTRY names. A
// value before Path with a 128-character name or 260 bytes of data ends the search with nothing
// found, while 127 and 259 pass. A value after Path is never reached.
TEST(PerlRoot, FoundByExactNameWithinTheBufferLimits) {
  ScratchFolder scratch;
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
  // Each case overwrites the same file, so one case's values never carry into the next.
  for (const Case& c : cases) {
    WriteBytes(file, c.registryText);
    EXPECT_EQ(FindPerlRoot(), c.root) << c.what;
  }
  std::filesystem::remove(file);
  // With the file gone the root is absent, just as with a key that has no Path.
  EXPECT_EQ(FindPerlRoot(), std::nullopt) << "no registry file";
}

namespace {

// A stand-in program that records its arguments in "<its path>.args".
constexpr const char* kRecorder = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args\"\n";

// Each test gets a scratch folder that serves as the engine's folder, data folder and settings
// folder. It also gets a registry file whose Path leads to a fake Perl, and a recording batchrun.
// engine() is shared state, set afresh in SetUp.
class Generation : public ::testing::Test {
 protected:
  void SetUp() override {
    registryFile_ = (scratch_ / "hklm.reg").string();
    // registry_ is built from registryFile_.c_str(). Member order destroys registryFile_ only
    // after registry_.
    registry_.emplace("ZEBRINET_REGISTRY", registryFile_.c_str());
    // Perl must be there before anything is written; it never runs here.
    perlRoot_ = (scratch_ / "perl").string();
    fs::create_directories(perlRoot_ + "/bin");
    WriteScript(perlRoot_ + "/bin/perl", "#!/bin/sh\nexit 0\n");
    WriteBytes(registryFile_, PerlRegistry({{"Path", perlRoot_}}));
    // folder_ ends with a separator: BatchPath and the expected texts append file names to it
    // directly.
    folder_ = scratch_.dir();
    engine().engineDirectory = folder_;
    // The engine's folder can be written: its files lie beside it.
    engine().dataDirectory = folder_;
    engine().settingsFile = folder_ + "holdout.cfg";
    // Starting the batch file only records how it was started.
    WriteScript(scratch_ / "batchrun", kRecorder);
  }
  // Only engineDirectory is cleared; dataDirectory and settingsFile keep their values until the
  // next SetUp overwrites them.
  void TearDown() override { engine().engineDirectory.clear(); }

  // Copies each field into a local string so the char pointers given to GenerateBatch stay valid
  // for the whole call. An absent delimiter goes as nullptr and an empty one as "", which the
  // batch text writes as -b "".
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
  ScratchFolder scratch_;
  std::string registryFile_;
  std::optional<ScopedEnv> registry_;
  std::string perlRoot_;
  std::string folder_;
};

}  // namespace

// The example's Windows folders are swapped for the scratch ones and each \n for \r\n, so the file
// must match in every byte. The record shows batchrun got the batch path as its only argument.
TEST_F(Generation, WritesTheWorkedExampleByteForByteAndRunsIt) {
  // The recorder runs nothing, so the file never ran.
  ASSERT_EQ(Generate(Example()), kNoBatchFile);
  std::string expected = ReplaceAll(ReplaceAll(kExampleBatch, R"(C:\Conv\)", folder_), R"(C:\Perl)", perlRoot_);
  EXPECT_EQ(ReadBytes(BatchPath()), ReplaceAll(expected, "\n", "\r\n"));
  EXPECT_EQ(ReadRecord(scratch_ / "batchrun.args"), std::vector<std::string>{BatchPath()});

  // Every call writes the file anew.
  ASSERT_EQ(Generate(Plain()), kNoBatchFile);
  // Plain has no filter, so finding no dedupekey shows the file was rewritten, not added to.
  EXPECT_EQ(ReadBytes(BatchPath()).find("dedupekey"), std::string::npos);
}

TEST_F(Generation, WithoutPerlNothingIsWrittenOrRun) {
  WriteBytes(BatchPath(), "earlier");
  const std::string key =
      "the key HKEY_LOCAL_MACHINE\\SOFTWARE\\VARNEX INFORMATION\\PERL5003 (in " + registryFile_ + ")";
  const std::string help =
      " Set Path to the Perl folder, the one that holds bin\\perl.exe; the help page on holdings generation tells how "
      "(\"Where ZEB finds Perl and the scripts\").\r\n";
  const std::string noValue = "Perl was not found: " + key + " has no value Path." + help;
  struct Case {
    const char* what;
    std::string registry;
    std::string message;
  } cases[] = {
      {"no value Path", PerlRegistry({{"Version", "5.003"}}), noValue},
      {"no key", "REGEDIT4\r\n", noValue},
      // The folder of the interpreter instead of the installation's: the
      // batch file would call ...\bin\bin\perl.exe.
      {"a key that leads to the wrong folder", PerlRegistry({{"Path", perlRoot_ + "/bin"}}),
       "Perl was not found: there is no " + perlRoot_ + "/bin\\bin\\perl.exe, where the value Path of " + key +
           " leads." + help},
  };
  for (const Case& c : cases) {
    WriteBytes(registryFile_, c.registry);
    // A fresh Messages for each case, so each case's text is checked alone.
    Messages messages;
    EXPECT_EQ(Generate(Example()), kNoPerl) << c.what;
    EXPECT_EQ(messages.text(), c.message) << c.what;
  }
  std::filesystem::remove(registryFile_);
  // A missing registry file also gives kNoPerl; its message is not checked.
  EXPECT_EQ(Generate(Example()), kNoPerl);
  EXPECT_EQ(ReadBytes(BatchPath()), "earlier");
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "batchrun.args"));
}

TEST_F(Generation, ABatchFileThatCannotBeCreatedGives119) {
  // A folder in the place of hdm.bat makes writing it fail, and the runner is then not started.
  std::filesystem::create_directory(BatchPath());
  EXPECT_EQ(Generate(Example()), kNoBatchFile);
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "batchrun.args"));
}

TEST_F(Generation, NothingToRunTheBatchFileGives119) {
  // Without the runner the file is still written, and the message names the runner's path beside
  // the engine.
  std::filesystem::remove(scratch_ / "batchrun");
  Messages messages;
  EXPECT_EQ(Generate(Example()), kNoBatchFile);
  EXPECT_TRUE(std::filesystem::exists(BatchPath()));
  EXPECT_EQ(messages.text(), "hdm.bat could not be started: " + folder_ +
                                 "batchrun could not be started. Nothing of the holdings load has run.\r\n");
}

TEST_F(Generation, ATerminalThatCannotOpenIsABatchThatNeverStarted) {
  // As a terminal emulator does when the desktop's display is gone: it
  // ends at once, and the batch file never runs.
  WriteScript(scratch_ / "term", "#!/bin/sh\necho \"cannot open display\" >&2\nexit 1\n");
  const std::string term = (scratch_ / "term").string();
  // COMSPEC is unset, a terminal and a display are given, and the no-wait variable is unset, so
  // the terminal is chosen. Its exit status 1 reaches the message, and the missing batchrun.args
  // shows the runner never started.
  ScopedEnv comspec("COMSPEC", nullptr);
  ScopedEnv terminal("ZEBRINET_TERMINAL", term.c_str());
  ScopedEnv display("DISPLAY", ":99");
  ScopedEnv attended(kNoWaitVariable, nullptr);
  Messages messages;
  EXPECT_EQ(Generate(Plain()), kNoBatchFile);
  EXPECT_EQ(messages.text(), "hdm.bat could not be started: " + term +
                                 " ended with status 1 without running it. Nothing of the holdings load has run.\r\n");
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "batchrun.args"));
}

// The table shows the choice of program. An existing COMSPEC gets /V:OFF, /c and the quoted batch
// path as one argument. Otherwise a terminal named in ZEBRINET_TERMINAL runs the runner through -e
// when DISPLAY is set, with its own extra words such as -hold first. Every other case, including a
// missing program or an empty terminal name, has batchrun run the file directly.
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
      {"interpreter", cmd.c_str(), "", ":9", "cmd", {"/V:OFF", "/c", zeb::test::Joined({"\"", BatchPath(), "\""})}},
      {"interpreter missing", "/nonexistent/cmd", "", nullptr, "batchrun", {BatchPath()}},
      {"no window wanted", nullptr, "", ":9", "batchrun", {BatchPath()}},
      {"terminal window", nullptr, term + " -hold", ":9", "term", {"-hold", "-e", runner, BatchPath()}},
      {"terminal without display", nullptr, term, nullptr, "batchrun", {BatchPath()}},
      {"terminal missing", nullptr, "/nonexistent/xterm", ":9", "batchrun", {BatchPath()}},
      {"default terminal without display", nullptr, std::nullopt, nullptr, "batchrun", {BatchPath()}},
  };
  for (const Case& c : cases) {
    // Records left by the previous case are removed first, so a stale one cannot pass for a start.
    for (const char* program : {"cmd", "term", "batchrun"}) std::filesystem::remove(scratch_ / (std::string(program) + ".args"));
    ScopedEnv comspec("COMSPEC", c.comspec);
    ScopedEnv terminal("ZEBRINET_TERMINAL", c.terminal ? c.terminal->c_str() : nullptr);
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv attended(kNoWaitVariable, nullptr);
    ASSERT_EQ(Generate(Plain()), kNoBatchFile) << c.what;  // the recorders run nothing
    for (const char* program : {"cmd", "term", "batchrun"}) {
      std::filesystem::path record = scratch_ / (std::string(program) + ".args");
      // Only the expected program may leave a record; any other record means another program
      // started.
      if (c.starts == program) {
        EXPECT_EQ(ReadRecord(record), c.args) << c.what;
      } else {
        EXPECT_FALSE(std::filesystem::exists(record)) << c.what << ": " << program << " started";
      }
    }
  }
}

// With the no-wait variable set, no terminal opens even with a display. Both batchrun and the
// interpreter get nowait after the batch path.
TEST_F(Generation, AnUnattendedRunOpensNoWindowAndSkipsThePause) {
  WriteScript(scratch_ / "cmd", kRecorder);
  WriteScript(scratch_ / "term", kRecorder);
  const std::string cmd = (scratch_ / "cmd").string();
  const std::string term = (scratch_ / "term").string();
  ScopedEnv unattended(kNoWaitVariable, "1");
  ScopedEnv terminal("ZEBRINET_TERMINAL", term.c_str());
  ScopedEnv display("DISPLAY", ":9");
  {
    // This COMSPEC setting ends at the closing brace, before COMSPEC is set to the recorder below.
    ScopedEnv comspec("COMSPEC", nullptr);
    ASSERT_EQ(Generate(Plain()), kNoBatchFile);  // the recorder runs nothing
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "term.args"));
    EXPECT_EQ(ReadRecord(scratch_ / "batchrun.args"), (std::vector<std::string>{BatchPath(), "nowait"}));
  }
  ScopedEnv comspec("COMSPEC", cmd.c_str());
  ASSERT_EQ(Generate(Plain()), kNoBatchFile);
  EXPECT_EQ(ReadRecord(scratch_ / "cmd.args"),
            (std::vector<std::string>{"/V:OFF", "/c", zeb::test::Joined({"\"", BatchPath(), "\""}), "nowait"}));
}
