// hdm.bat on Windows: the Perl root from the machine's registry, and the
// batch file run by the system's command interpreter, with a stand-in for
// perl.exe that records what it is given.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "batch.h"
#include "batch_examples.h"
#include "joined.h"
#include "loaded_engine.h"
#include "perl_key_windows.h"
#include "quiet_console_windows.h"
#include "scoped_env.h"
#include "platform/windows/command.h"
#include "scratch_folder.h"
#include "standin_perl.h"
#include "state.h"
#include "utf8_path.h"

namespace fs = std::filesystem;
using namespace zeb;
using namespace batchtest;

namespace {

const fs::path kStandin = fs::path(ZEB_TEST_BIN_DIR) / ZEB_STANDIN;

}  // namespace

TEST(PerlRoot, FoundByExactNameWithinTheBufferLimits) {
  // The registry may list values in its own order (wine sorts them by
  // name): the names here sort as they are written.
  const std::wstring name127(127, L'A');
  const std::wstring data259(259, L'd');
  struct Case {
    const char* what;
    std::initializer_list<std::pair<std::wstring, std::wstring>> values;
    std::optional<std::string> root;
  } cases[] = {
      {"first value", {{L"Path", L"C:\\Perl"}}, "C:\\Perl"},
      {"not the first value", {{L"Home", L"x"}, {L"Path", L"C:\\Perl"}, {L"Version", L"5.003"}}, "C:\\Perl"},
      {"no such value", {{L"Version", L"5.003"}}, std::nullopt},
      {"case differs", {{L"path", L"C:\\Perl"}}, std::nullopt},
      {"longest name before it", {{name127, L"x"}, {L"Path", L"C:\\Perl"}}, "C:\\Perl"},
      {"too long a name before it", {{name127 + L"A", L"x"}, {L"Path", L"C:\\Perl"}}, std::nullopt},
      {"too long a name after it", {{L"Path", L"C:\\Perl"}, {std::wstring(128, L'Z'), L"x"}}, "C:\\Perl"},
      {"longest data", {{L"Path", data259}}, std::string(259, 'd')},
      {"too long data", {{L"Path", data259 + L"d"}}, std::nullopt},
      {"too long data before it", {{L"Other", data259 + L"d"}, {L"Path", L"C:\\Perl"}}, std::nullopt},
      {"text beyond ASCII", {{L"Path", L"C:\\Perl \u00e9\u20ac"}}, "C:\\Perl \xC3\xA9\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    PerlKey key(c.values);
    EXPECT_EQ(FindPerlRoot(), c.root) << c.what;
  }
  RemovePerlKey();
  EXPECT_EQ(FindPerlRoot(), std::nullopt) << "no key";
}

TEST(Interpreter, CommandLineAndConsole) {
  // Delayed expansion off whatever the registry says; the argument that
  // leaves out the pause inside the outer quotes, which the interpreter takes off.
  EXPECT_EQ(platform::InterpreterCommandLine(L"C:\\Windows\\system32\\cmd.exe", L"C:\\Conv dir\\hdm.bat", false),
            L"\"C:\\Windows\\system32\\cmd.exe\" /V:OFF /c \"\"C:\\Conv dir\\hdm.bat\"\"");
  EXPECT_EQ(platform::InterpreterCommandLine(L"C:\\Windows\\system32\\cmd.exe", L"C:\\Conv dir\\hdm.bat", true),
            L"\"C:\\Windows\\system32\\cmd.exe\" /V:OFF /c \"\"C:\\Conv dir\\hdm.bat\" nowait\"");
  // A windowed caller has no console: the interpreter gets one of its own.
  EXPECT_TRUE(platform::InterpreterCreationFlags(false) & CREATE_NEW_CONSOLE);
  EXPECT_FALSE(platform::InterpreterCreationFlags(true) & CREATE_NEW_CONSOLE);
  const std::wstring cmd = platform::DefaultInterpreter();
  EXPECT_TRUE(cmd.ends_with(L"\\cmd.exe")) << fs::path(cmd).string();
  EXPECT_TRUE(fs::exists(cmd)) << fs::path(cmd).string();
}

namespace {

// The stand-in Perl installation, named by the registry; an engine folder
// with its (empty) scripts; an input file; a current folder of its own.
class Chain : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = EngineFolder(Utf8(scratch_.path() / "engine") + "/");
    fs::create_directories(U8(folder_));
    perl_.emplace(Utf8(scratch_.path()) + "/", folder_);
    perlRoot_ = perl_->root();
    engine().engineDirectory = folder_;
    // The engine's folder can be written: its files lie beside it.
    engine().dataDirectory = folder_;
    engine().settingsFile = folder_ + "holdout.cfg";

    input_ = fs::absolute(scratch_.path() / "data" / "serials.txt").make_preferred().string();
    WriteBytes(input_, kChainInput);
    output_ = fs::absolute(scratch_.path() / "load").make_preferred().string();
    fs::create_directories(output_);

    fs::create_directories(scratch_.path() / "work");
    oldCwd_ = fs::current_path();
    fs::current_path(scratch_.path() / "work");
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    engine().engineDirectory.clear();
  }

  std::vector<std::string> Received(const std::string& script) const {
    return ReadRecord(fs::path(folder_) / (script + ".args"));
  }
  std::string Load(const std::string& name) const { return ReadBytes(fs::path(output_) / name); }

  QuietConsole quiet_;
  ScratchFolder scratch_;
  std::optional<StandInPerl> perl_;
  std::optional<PerlKey> key_;  // one of a test's own, in place of the stand-in's
  std::string perlRoot_;
  std::string folder_;
  std::string input_;
  std::string output_;
  fs::path oldCwd_;
};

}  // namespace

TEST_F(Chain, TheSystemsInterpreterRunsTheWholeChain) {
  ScopedEnv comspec("COMSPEC", nullptr);
  ASSERT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", "dedupekey.pl", "Ask at the desk", "Holdings:", "#"),
            kGenerated);

  // The filter's output lies in the current folder; each step's output
  // carries the tags of the steps it went through.
  ExpectChainFiles(ReadBytes("filtered.tmp"), [this](const std::string& name) { return Load(name); });

  ExpectChainArguments([this](const std::string& script) { return Received(script); }, input_, output_ + "\\", folder_);
}

TEST_F(Chain, TextsReachTheScriptsExactly) {
  ScopedEnv comspec("COMSPEC", nullptr);
  // Through cmd.exe and the program's C runtime, and as the system's own
  // splitting of the command line finds them: every text as it was typed.
  const std::string out = output_ + "\\";
  const std::vector<std::string> outputs = {"-o", out + "torva.dat", "-m", out + "torva.lhm", "-l", out + "torva.log"};
  const auto hdmArguments = [&](const std::vector<std::string>& first, const std::vector<std::string>& options) {
    std::vector<std::string> expected = first;
    expected.insert(expected.end(), outputs.begin(), outputs.end());
    expected.insert(expected.end(), options.begin(), options.end());
    expected.insert(expected.end(), {"-c", folder_ + "holdout.cfg"});
    return expected;
  };
  const auto split = [this](const char* script, const char* how) {
    return ReadRecord(fs::path(folder_) / (std::string(script) + how));
  };
  for (const TypedText& t : kTypedTexts) {
    Messages messages;
    const int32_t result =
        GenerateBatch(input_.c_str(), output_.c_str(), "", "", t.text.c_str(), t.text.c_str(), nullptr);
    // Letters the ANSI code page lacks can't reach Perl: refused by name.
    if (result == kTextRefused && messages.text().find("the default message") != std::string::npos) continue;
    ASSERT_EQ(result, kGenerated) << t.what << ": " << messages.text();
    const std::vector<std::string> expected = hdmArguments({input_}, {"-d", t.text, "-i", t.text});
    EXPECT_EQ(split("hdm.pl", ".args"), expected) << t.what;
    EXPECT_EQ(split("hdm.pl", ".shell"), expected) << t.what;
  }
  for (const TypedText& t : kTypedDelimiters) {
    ASSERT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", "dedupekey.pl", "", "", t.text.c_str()), kGenerated)
        << t.what;
    const std::vector<std::string> expected = hdmArguments({"filtered.tmp"}, {"-b", t.text});
    EXPECT_EQ(split("hdm.pl", ".args"), expected) << t.what;
    EXPECT_EQ(split("hdm.pl", ".shell"), expected) << t.what;
    EXPECT_EQ(split("dedupekey.pl", ".args"), (std::vector<std::string>{"-i", input_, "-o", "filtered.tmp", "-b", t.text}))
        << t.what;
  }
  // Names: a folder that ends with a backslash, characters the interpreter acts on.
  const fs::path odd = scratch_.path() / "in 100% (x) & !x! ^y";
  fs::create_directories(odd);
  const std::string oddInput = Utf8(fs::absolute(odd / "a.txt").make_preferred());
  WriteBytes(U8(oddInput), kChainInput);
  const std::string oddFolder = Utf8(fs::absolute(odd).make_preferred()) + "\\";
  ASSERT_EQ(GenerateBatch(oddInput.c_str(), oddFolder.c_str(), (oddFolder + "a.txt").c_str(), "", "", "", nullptr),
            kGenerated);
  const std::vector<std::string> expected = {oddInput, oddFolder + "a.txt", "-o", oddFolder + "torva.dat", "-m",
                                             oddFolder + "torva.lhm", "-l", oddFolder + "torva.log", "-c",
                                             folder_ + "holdout.cfg"};
  EXPECT_EQ(split("hdm.pl", ".args"), expected);
  EXPECT_EQ(split("hdm.pl", ".shell"), expected);
  EXPECT_EQ(ReadBytes(U8(oddFolder + "torva.lhi")), Tagged("lhi lhm"));
}

namespace {

// Sends this program's standard output, which the interpreter shares, to a
// file while it lives.
class CapturedOutput {
 public:
  explicit CapturedOutput(const fs::path& file) : old_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    file_ = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
    SetStdHandle(STD_OUTPUT_HANDLE, file_);
  }
  ~CapturedOutput() {
    SetStdHandle(STD_OUTPUT_HANDLE, old_);
    CloseHandle(file_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

 private:
  HANDLE old_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace

TEST_F(Chain, NamesInAnyScriptArriveUnchangedOrAreRefusedByName) {
  ScopedEnv comspec("COMSPEC", nullptr);
  struct Case {
    const char* language;
    std::string name;
  } cases[] = {
      {"German", "Bestände Zeitschriften"},
      {"French", "Périodiques reçus à Genève"},
      {"Scandinavian", "Tidsskrifter Ærø Øst"},
      {"Greek", "Περιοδικά"},
      {"Cyrillic", "Журналы"},
  };
  int arrived = 0;
  int refused = 0;
  for (const Case& c : cases) {
    const fs::path data = scratch_.path() / U8("data " + c.name);
    fs::create_directories(data);
    const std::string input = Utf8(fs::absolute(data / U8(c.name + ".txt")).make_preferred());
    WriteBytes(U8(input), kChainInput);
    const std::string output = Utf8(fs::absolute(scratch_.path() / U8("Ausgabe " + c.name)).make_preferred());
    fs::create_directories(U8(output));
    const std::string message = "Keine " + c.name;
    const fs::path batch = fs::path(folder_) / "hdm.bat";
    WriteBytes(batch, "earlier");
    for (const char* script : {"hdm.pl", "dedupekey.pl"}) fs::remove(fs::path(folder_) / (std::string(script) + ".args"));

    Messages messages;
    const int32_t result =
        GenerateBatch(input.c_str(), output.c_str(), "", "dedupekey.pl", message.c_str(), "", nullptr);
    if (result == kTextRefused) {
      ++refused;
      // Named, with the first text that holds it; nothing written, nothing run.
      EXPECT_EQ(messages.text(), "hdm.bat was not written: the input file \"" + input +
                                     "\" holds a character that can't reach the Perl scripts unchanged on this system.\r\n")
          << c.language;
      EXPECT_EQ(ReadBytes(batch), "earlier") << c.language;
      EXPECT_FALSE(fs::exists(fs::path(folder_) / "dedupekey.pl.args")) << c.language;
      continue;
    }
    ++arrived;
    ASSERT_EQ(result, kGenerated) << c.language << ": " << messages.text();
    const std::string out = output + "\\";
    EXPECT_EQ(Received("dedupekey.pl"), (std::vector<std::string>{"-i", input, "-o", "filtered.tmp"})) << c.language;
    EXPECT_EQ(Received("hdm.pl"),
              (std::vector<std::string>{"filtered.tmp", "-o", out + "torva.dat", "-m", out + "torva.lhm", "-l",
                                        out + "torva.log", "-d", message, "-c", folder_ + "holdout.cfg"}))
        << c.language;
    // A program that reads its command line in the ANSI code page gets the same.
    for (const char* script : {"dedupekey.pl", "hdm.pl", "lhdimport.pl", "lhindex.pl"}) {
      const fs::path recorded = fs::path(folder_) / script;
      EXPECT_EQ(ReadBytes(recorded.string() + ".ansi"), ReadBytes(recorded.string() + ".wide")) << c.language;
    }
    ExpectChainFiles(ReadBytes("filtered.tmp"),
                     [&out](const std::string& name) { return ReadBytes(U8(out + name)); });
  }
  // Both ends are seen on the usual Western code pages (OEM 437 or 850, ANSI 1252).
  if (GetACP() == 1252) {
    EXPECT_GE(arrived, 2);
    EXPECT_GE(refused, 2);
  }
}

TEST_F(Chain, TheChainStopsAtTheFirstStepThatFails) {
  ScopedEnv comspec("COMSPEC", nullptr);
  const std::string stopped = "The holdings load stopped: ";
  struct Step {
    const char* script;
    std::string name;
    std::vector<const char*> notRun;
  } steps[] = {
      {"dedupekey.pl", "the filter dedupekey.pl", {"hdm.pl", "lhdimport.pl", "lhindex.pl"}},
      {"hdm.pl", "hdm.pl", {"lhdimport.pl", "lhindex.pl"}},
      {"lhdimport.pl", "lhdimport.pl", {"lhindex.pl"}},
      {"lhindex.pl", "lhindex.pl", {}},
  };
  // Exit status 3 or -1, a crash (0xC0000005, negative as a signed number),
  // or success without the files the script itself writes.
  const fs::path console = scratch_.path() / "console.txt";
  for (const char* how : {kFailStep, kMinusOneStep, kCrashStep, kSkipStep}) {
    for (const Step& step : steps) {
      const std::string script = step.script;
      if (how == kSkipStep && (script == "lhdimport.pl" || script == "lhindex.pl")) continue;
      const std::string what = std::string(how) + "=" + script;
      // Files of an earlier, complete run must not pass for this one's.
      ASSERT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", "dedupekey.pl", "", "", nullptr), kGenerated) << what;
      for (const char* name : {"hdm.pl", "lhdimport.pl", "lhindex.pl", "dedupekey.pl"})
        fs::remove(fs::path(folder_) / (std::string(name) + ".args"));
      ScopedEnv failing(how, step.script);
      Messages messages;
      int32_t result = 0;
      {
        CapturedOutput captured(console);
        result = GenerateBatch(input_.c_str(), output_.c_str(), "", "dedupekey.pl", "", "", nullptr);
      }
      EXPECT_EQ(result, kStepFailed) << what;
      EXPECT_EQ(messages.text(), stopped + step.name + " failed. The load files are not complete.\r\n") << what;
      for (const char* later : step.notRun)
        EXPECT_FALSE(fs::exists(fs::path(folder_) / (std::string(later) + ".args"))) << what << ": " << later;
      const std::string shown = ReadBytes(console);
      EXPECT_NE(shown.find(stopped + step.name + " failed."), std::string::npos) << what << ":\n" << shown;
      EXPECT_EQ(shown.find("Conversion to VX format complete"), std::string::npos) << what << ":\n" << shown;
    }
  }
}

TEST_F(Chain, ComspecNamesTheInterpreterAndTheSystemsStandsIn) {
  // A recorder as the interpreter: it runs nothing, it only records how it
  // was started.
  const fs::path recorder = scratch_.path() / "interpreter.exe";
  fs::copy_file(kStandin, recorder);
  const std::string batch = folder_ + "hdm.bat";
  {
    ScopedEnv comspec("COMSPEC", Utf8(recorder).c_str());
    // It never runs the file: not even its first line, which tells it started.
    Messages messages;
    ASSERT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", "", "", "", nullptr), kNoBatchFile);
    EXPECT_EQ(messages.text(), "hdm.bat could not be started: " + Utf8(recorder) +
                                   " ended with status 0 without running it. Nothing of the holdings load has run.\r\n");
    EXPECT_EQ(ReadBytes(recorder.string() + ".cmdline"),
              test::Joined({"\"", recorder.string(), "\" /V:OFF /c \"\"", batch, "\"\""}));
    EXPECT_FALSE(fs::exists(fs::path(folder_) / "hdm.pl.args")) << "the recorder ran the batch file";
  }
  // An interpreter that cannot start: the system's own runs the file.
  ScopedEnv comspec("COMSPEC", (Utf8(scratch_.path()) + "\\missing.exe").c_str());
  std::filesystem::remove(fs::path(folder_) / "hdm.pl.args");
  ASSERT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", "", "", "", nullptr), kGenerated);
  EXPECT_EQ(Received("hdm.pl").front(), input_);
}

TEST_F(Chain, WritesTheWorkedExampleByteForByte) {
  const fs::path recorder = scratch_.path() / "interpreter.exe";
  fs::copy_file(kStandin, recorder);
  ScopedEnv comspec("COMSPEC", Utf8(recorder).c_str());
  ASSERT_EQ(GenerateBatch(R"(C:\Data\serials.txt)", R"(D:\Load)", R"(C:\Data\fix1.txt;C:\Data\fix2.txt)",
                          "dedupekey.pl", "Ask at the desk", "Holdings:", "#"),
            kNoBatchFile);  // the recorder never runs it
  const std::string expected = ReplaceAll(ReplaceAll(kExampleBatch, R"(C:\Conv\)", folder_), R"(C:\Perl)", perlRoot_);
  EXPECT_EQ(ReadBytes(fs::path(folder_) / "hdm.bat"), ReplaceAll(expected, "\n", "\r\n"));
}

TEST_F(Chain, WithoutPerlOrBatchFileNothingRuns) {
  const fs::path recorder = scratch_.path() / "interpreter.exe";
  fs::copy_file(kStandin, recorder);
  ScopedEnv comspec("COMSPEC", Utf8(recorder).c_str());
  const fs::path batch = fs::path(folder_) / "hdm.bat";
  WriteBytes(batch, "earlier");
  perl_->Forget();
  key_.emplace(std::initializer_list<std::pair<std::wstring, std::wstring>>{{L"Version", L"5.003"}});
  EXPECT_EQ(GenerateBatch(input_.c_str(), "", "", "", "", "", nullptr), kNoPerl);
  key_.reset();
  EXPECT_EQ(GenerateBatch(input_.c_str(), "", "", "", "", "", nullptr), kNoPerl);
  // A key that leads to the folder of perl.exe, not to the installation's:
  // the batch file would call ...\bin\bin\perl.exe.
  const std::string bin = perlRoot_ + "\\bin";
  key_.emplace(std::initializer_list<std::pair<std::wstring, std::wstring>>{{L"Path", U8(bin).wstring()}});
  {
    Messages messages;
    EXPECT_EQ(GenerateBatch(input_.c_str(), "", "", "", "", "", nullptr), kNoPerl);
    EXPECT_EQ(messages.text(),
              "Perl was not found: there is no " + bin +
                  "\\bin\\perl.exe, where the value Path of the key HKEY_LOCAL_MACHINE\\SOFTWARE\\VARNEX "
                  "INFORMATION\\PERL5003 (in the registry) leads. Set Path to the Perl folder, the one that holds "
                  "bin\\perl.exe; the help page on holdings generation tells how (\"Where ZEB finds Perl and the "
                  "scripts\").\r\n");
  }
  EXPECT_EQ(ReadBytes(batch), "earlier");

  key_.emplace(std::initializer_list<std::pair<std::wstring, std::wstring>>{{L"Path", U8(perlRoot_).wstring()}});
  fs::remove(batch);
  fs::create_directory(batch);
  EXPECT_EQ(GenerateBatch(input_.c_str(), "", "", "", "", "", nullptr), kNoBatchFile);
  EXPECT_FALSE(fs::exists(recorder.string() + ".cmdline"));
}

TEST_F(Chain, TheLoadedLibraryGeneratesThroughItsExports) {
  ScopedEnv comspec("COMSPEC", nullptr);
  LoadedEngine lib;
  for (const char* script : {"hdm.pl", "lhdimport.pl", "lhindex.pl", "dedupekey.pl"})
    WriteBytes(fs::path(lib.dir()) / script, "");
  EXPECT_STREQ(lib.GetFilterScriptName(), "dedupekey.pl");
  // No output folder: the load files land in the current folder, as does the filter's output.
  ASSERT_EQ(lib.GenerateTORVAFiles(input_.c_str(), "", "", lib.GetFilterScriptName(), nullptr, nullptr, nullptr),
            kGenerated);
  for (const char* name : {"filtered.tmp", "torva.dat", "torva.lhm", "torva.log", "torva.lhd", "torva.lhi"})
    EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_EQ(ReadBytes("torva.lhi"), Tagged("lhi lhm flt"));
  // hdm.bat beside the library, naming the library's folder.
  EXPECT_NE(lib.files("hdm.bat").find(EngineFolder(lib.dir()) + "hdm.pl"), std::string::npos) << lib.files("hdm.bat");

  perl_->Forget();
  EXPECT_EQ(lib.GenerateTORVAFiles(input_.c_str(), "", "", "", nullptr, nullptr, nullptr), kNoPerl);
}
