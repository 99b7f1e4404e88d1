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
  EXPECT_EQ(platform::InterpreterCommandLine(L"C:\\Windows\\system32\\cmd.exe", L"C:\\Conv dir\\hdm.bat"),
            L"\"C:\\Windows\\system32\\cmd.exe\" /c \"\"C:\\Conv dir\\hdm.bat\"\"");
  // A windowed caller has no console: the interpreter gets one of its own.
  EXPECT_TRUE(platform::InterpreterCreationFlags(false) & CREATE_NEW_CONSOLE);
  EXPECT_FALSE(platform::InterpreterCreationFlags(true) & CREATE_NEW_CONSOLE);
  const std::wstring cmd = platform::DefaultInterpreter();
  EXPECT_TRUE(cmd.ends_with(L"\\cmd.exe")) << fs::path(cmd).string();
  EXPECT_TRUE(fs::exists(cmd)) << fs::path(cmd).string();
}

namespace {

// A Perl installation holding the stand-in as bin\perl.exe, named by the
// registry; an engine folder with its (empty) scripts; an input file; a
// current folder of its own.
class Chain : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_.path() / "perl" / "bin");
    fs::copy_file(kStandin, scratch_.path() / "perl" / "bin" / "perl.exe");
    perlRoot_ = fs::absolute(scratch_.path() / "perl").make_preferred().string();
    key_.emplace(std::initializer_list<std::pair<std::wstring, std::wstring>>{{L"Version", L"5.003"},
                                                                               {L"Path", U8(perlRoot_).wstring()}});
    folder_ = EngineFolder(Utf8(scratch_.path() / "engine") + "/");
    fs::create_directories(folder_);
    for (const char* script : {"hdm.pl", "lhdimport.pl", "lhindex.pl", "dedupekey.pl"})
      WriteBytes(fs::path(folder_) / script, "");
    engine().engineDirectory = folder_;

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
  std::optional<PerlKey> key_;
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
  struct Case {
    const char* what;
    std::string message, preceding;
    std::optional<std::string> delimiter;
    std::vector<std::string> options;  // hdm.pl's options after -l's value, before -c
  } cases[] = {
      {"message texts", R"(50% off & "free" | <b> ^c (x))", R"(%PATH% a\b -o)", "|",
       {"-b", "|", "-d", R"(50% off & "free" | <b> ^c (x))", "-i", R"(%PATH% a\b -o)"}},
      {"line breaks", "one\r\ntwo", "three\nfour", std::nullopt, {"-d", "one  two", "-i", "three four"}},
      {"blank", "", "", " ", {"-b", " "}},
      {"percent", "", "", "%", {"-b", "%"}},
      {"ampersand", "", "", "&", {"-b", "&"}},
  };
  const std::string out = output_ + "\\";
  for (const Case& c : cases) {
    ASSERT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", "", c.message.c_str(), c.preceding.c_str(),
                            c.delimiter ? c.delimiter->c_str() : nullptr),
              kGenerated)
        << c.what;
    std::vector<std::string> expected = {input_, "-o", out + "torva.dat", "-m", out + "torva.lhm", "-l",
                                         out + "torva.log"};
    expected.insert(expected.end(), c.options.begin(), c.options.end());
    expected.insert(expected.end(), {"-c", folder_ + "holdout.cfg"});
    EXPECT_EQ(Received("hdm.pl"), expected) << c.what;
  }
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
  struct Case {
    const char* variable;  // FAIL: the script exits with 3; SKIP: it makes no files
    const char* script;
    std::string step;
    std::vector<const char*> notRun;
  } cases[] = {
      {"ZEB_STANDIN_FAIL", "dedupekey.pl", "the filter dedupekey.pl", {"hdm.pl", "lhdimport.pl", "lhindex.pl"}},
      {"ZEB_STANDIN_FAIL", "hdm.pl", "hdm.pl", {"lhdimport.pl", "lhindex.pl"}},
      {"ZEB_STANDIN_SKIP", "hdm.pl", "hdm.pl", {"lhdimport.pl", "lhindex.pl"}},
      {"ZEB_STANDIN_FAIL", "lhdimport.pl", "lhdimport.pl", {"lhindex.pl"}},
      {"ZEB_STANDIN_FAIL", "lhindex.pl", "lhindex.pl", {}},
  };
  const fs::path console = scratch_.path() / "console.txt";
  for (const Case& c : cases) {
    const std::string what = std::string(c.variable) + "=" + c.script;
    // Files of an earlier, complete run must not pass for this one's.
    ASSERT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", "dedupekey.pl", "", "", nullptr), kGenerated) << what;
    for (const char* script : {"hdm.pl", "lhdimport.pl", "lhindex.pl", "dedupekey.pl"})
      fs::remove(fs::path(folder_) / (std::string(script) + ".args"));
    ScopedEnv failing(c.variable, c.script);
    Messages messages;
    int32_t result = 0;
    {
      CapturedOutput captured(console);
      result = GenerateBatch(input_.c_str(), output_.c_str(), "", "dedupekey.pl", "", "", nullptr);
    }
    EXPECT_EQ(result, kStepFailed) << what;
    EXPECT_EQ(messages.text(), stopped + c.step + " failed. The load files are not complete.\r\n") << what;
    for (const char* later : c.notRun)
      EXPECT_FALSE(fs::exists(fs::path(folder_) / (std::string(later) + ".args"))) << what << ": " << later;
    const std::string shown = ReadBytes(console);
    EXPECT_NE(shown.find(stopped + c.step + " failed."), std::string::npos) << what << ":\n" << shown;
    EXPECT_EQ(shown.find("Conversion to VX format complete"), std::string::npos) << what << ":\n" << shown;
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
    // It runs no step, so none completes.
    ASSERT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", "", "", "", nullptr), kStepFailed);
    EXPECT_EQ(ReadBytes(recorder.string() + ".cmdline"),
              test::Joined({"\"", recorder.string(), "\" /c \"\"", batch, "\"\""}));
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
  key_.emplace(std::initializer_list<std::pair<std::wstring, std::wstring>>{{L"Path", L"C:\\Perl"}});
  ASSERT_EQ(GenerateBatch(R"(C:\Data\serials.txt)", R"(D:\Load)", R"(C:\Data\fix1.txt;C:\Data\fix2.txt)",
                          "dedupekey.pl", "Ask at the desk", "Holdings:", "#"),
            kStepFailed);  // the recorder runs no step
  const std::string expected = ReplaceAll(kExampleBatch, R"(C:\Conv\)", folder_);
  EXPECT_EQ(ReadBytes(fs::path(folder_) / "hdm.bat"), ReplaceAll(expected, "\n", "\r\n"));
}

TEST_F(Chain, WithoutPerlOrBatchFileNothingRuns) {
  const fs::path recorder = scratch_.path() / "interpreter.exe";
  fs::copy_file(kStandin, recorder);
  ScopedEnv comspec("COMSPEC", Utf8(recorder).c_str());
  const fs::path batch = fs::path(folder_) / "hdm.bat";
  WriteBytes(batch, "earlier");
  key_.emplace(std::initializer_list<std::pair<std::wstring, std::wstring>>{{L"Version", L"5.003"}});
  EXPECT_EQ(GenerateBatch(input_.c_str(), "", "", "", "", "", nullptr), kNoPerl);
  key_.reset();
  EXPECT_EQ(GenerateBatch(input_.c_str(), "", "", "", "", "", nullptr), kNoPerl);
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

  key_.reset();
  EXPECT_EQ(lib.GenerateTORVAFiles(input_.c_str(), "", "", "", nullptr, nullptr, nullptr), kNoPerl);
}
