// hdm.bat really run: the batch runner, the Perl chain of stand-in scripts,
// and what the scripts receive.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch.h"
#include "batch_examples.h"
#include "batch_scratch.h"
#include "joined.h"
#include "loaded_engine.h"
#include "standin_perl.h"
#include "state.h"

using namespace zeb;
using namespace batchtest;

namespace {

const char* const kScripts[] = {"hdm.pl", "lhdimport.pl", "lhindex.pl", "dedupekey.pl"};

// The stand-in Perl installation with the runner and the stand-in scripts
// beside the engine, an input file, and a current directory of its own.
class Chain : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = StandInPerl::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    folder_ = (scratch_ / "engine").string() + "/";
    fs::create_directories(folder_);
    perl_.emplace(scratch_.dir(), folder_);
    for (const auto& [name, value] : perl_->Found())
      found_.push_back(std::make_unique<ScopedEnv>(name.c_str(), value ? value->c_str() : nullptr));
    engine().engineDirectory = folder_;
    // The engine's folder can be written: its files lie beside it.
    engine().dataDirectory = folder_;
    engine().settingsFile = folder_ + "holdout.cfg";

    input_ = (scratch_ / "data/serials.txt").string();
    WriteBytes(input_, kChainInput);
    output_ = (scratch_ / "load").string();
    fs::create_directories(output_);

    fs::create_directories(scratch_ / "work");
    oldCwd_ = fs::current_path();
    fs::current_path(scratch_ / "work");
  }
  void TearDown() override {
    if (!oldCwd_.empty()) fs::current_path(oldCwd_);
    engine().engineDirectory.clear();
  }

  std::vector<std::string> Received(const std::string& script) const { return ReadRecord(folder_ + script + ".args"); }
  std::string Load(const std::string& name) const { return ReadBytes(fs::path(output_) / name); }

  QuietLaunch quiet_;
  ScratchFolder scratch_;
  std::optional<StandInPerl> perl_;
  std::vector<std::unique_ptr<ScopedEnv>> found_;
  std::string folder_;
  std::string input_;
  std::string output_;
  fs::path oldCwd_;
};

}  // namespace

TEST_F(Chain, OneCallRunsTheWholeChain) {
  ASSERT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", "dedupekey.pl", "Ask at the desk", "Holdings:", "#"),
            kGenerated);

  // The filter's output lies in the current directory; each step's output
  // carries the tags of the steps it went through.
  ExpectChainFiles(ReadBytes("filtered.tmp"), [this](const std::string& name) { return Load(name); });

  ExpectChainArguments([this](const std::string& script) { return Received(script); }, input_, output_ + "/", folder_);
}

TEST_F(Chain, TextsReachTheScriptsExactly) {
  // Names with characters the command interpreter or the C runtime would act on.
  const std::string oddInput = (scratch_ / "data/in 100% \"a&b\" (x)^ !x!.txt").string();
  WriteBytes(oddInput, "x\n");
  const std::string fixA = (scratch_ / "data/fix %PATH% | 1.txt").string();
  const std::string fixB = (scratch_ / "data/fix<2>\".txt").string();
  const std::string out = output_ + "/";
  const std::vector<std::string> outputs = {"-o", out + "torva.dat", "-m", out + "torva.lhm", "-l", out + "torva.log"};
  const auto hdmArguments = [&](const std::vector<std::string>& first, const std::vector<std::string>& options) {
    std::vector<std::string> expected = first;
    expected.insert(expected.end(), outputs.begin(), outputs.end());
    expected.insert(expected.end(), options.begin(), options.end());
    expected.insert(expected.end(), {"-c", folder_ + "holdout.cfg"});
    return expected;
  };
  for (const TypedText& t : kTypedTexts) {
    ASSERT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", "", t.text.c_str(), t.text.c_str(), nullptr), kGenerated)
        << t.what;
    EXPECT_EQ(Received("hdm.pl"), hdmArguments({input_}, {"-d", t.text, "-i", t.text})) << t.what;
  }
  for (const TypedText& t : kTypedDelimiters) {
    ASSERT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", "dedupekey.pl", "", "", t.text.c_str()), kGenerated)
        << t.what;
    EXPECT_EQ(Received("hdm.pl"), hdmArguments({"filtered.tmp"}, {"-b", t.text})) << t.what;
    EXPECT_EQ(Received("dedupekey.pl"), (std::vector<std::string>{"-i", input_, "-o", "filtered.tmp", "-b", t.text}))
        << t.what;
  }
  ASSERT_EQ(GenerateBatch(oddInput.c_str(), output_.c_str(), (fixA + ";" + fixB).c_str(), "", "", "", nullptr),
            kGenerated);
  EXPECT_EQ(Received("hdm.pl"), hdmArguments({oddInput, fixA, fixB}, {}));
}

TEST_F(Chain, AFilterGivenAsAPathRunsFromThere) {
  const std::string filter = (scratch_ / "filters/my filter.pl").string();
  WriteBytes(filter, ReadBytes(ZEB_FIXTURES_DIR "/batch/standin.pl"));
  ASSERT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", filter.c_str(), "", "", nullptr), kGenerated);
  EXPECT_EQ(ReadRecord(filter + ".args"), (std::vector<std::string>{"-i", input_, "-o", "filtered.tmp"}));
  EXPECT_FALSE(fs::exists(folder_ + "dedupekey.pl.args"));
  EXPECT_EQ(Received("hdm.pl").front(), "filtered.tmp");
}

namespace {

// Runs the batch runner on a file: its output (both streams) and exit status.
std::pair<std::string, int> RunRunner(const std::string& batch) {
  const std::string command = "'" ZEB_BIN_DIR "/batchrun' '" + batch + "' </dev/null 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  std::string output;
  char buffer[512];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  const int status = ::pclose(pipe);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

TEST_F(Chain, TheChainStopsAtTheFirstStepThatFails) {
  const std::string stopped = "The holdings load stopped: ";
  struct Step {
    const char* script;
    std::string name;  // as the messages name it
    int exitStatus;    // of hdm.bat
    std::vector<const char*> notRun;
    // Load files that only the steps not run make: the earlier run's are
    // gone, so the folder holds no mix of two loads.
    std::vector<const char*> absent;
  } steps[] = {
      {"dedupekey.pl",
       "the filter dedupekey.pl",
       1,
       {"hdm.pl", "lhdimport.pl", "lhindex.pl"},
       {"torva.dat", "torva.lhm", "torva.lhd", "torva.lhi", "torva.log"}},
      {"hdm.pl", "hdm.pl", 2, {"lhdimport.pl", "lhindex.pl"}, {"torva.lhd", "torva.lhi"}},
      {"lhdimport.pl", "lhdimport.pl", 3, {"lhindex.pl"}, {"torva.lhi"}},
      {"lhindex.pl", "lhindex.pl", 4, {}, {}},
  };
  // Exit status 3 or -1, a crash, or (where the script itself writes its
  // files) success without them; for the steps whose output the interpreter
  // makes before they start, only the status tells.
  for (const char* how : {kFailStep, kMinusOneStep, kCrashStep, kSkipStep}) {
    for (const Step& step : steps) {
      if (how == kSkipStep && (step.exitStatus == 3 || step.exitStatus == 4)) continue;
      const std::string what = std::string(how) + "=" + step.script;
      // Files of an earlier, complete run must not pass for this one's.
      ASSERT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", "dedupekey.pl", "", "", nullptr), kGenerated);
      for (const char* script : kScripts) fs::remove(folder_ + script + ".args");
      ScopedEnv failing(how, step.script);
      Messages messages;
      EXPECT_EQ(GenerateBatch(input_.c_str(), output_.c_str(), "", "dedupekey.pl", "", "", nullptr), kStepFailed)
          << what;
      EXPECT_EQ(messages.text(), stopped + step.name + " failed. The load files are not complete.\r\n") << what;
      EXPECT_TRUE(fs::exists(folder_ + step.script + ".args")) << what;
      for (const char* later : step.notRun) EXPECT_FALSE(fs::exists(folder_ + later + ".args")) << what << ": " << later;
      for (const char* file : step.absent) EXPECT_FALSE(fs::exists(fs::path(output_) / file)) << what << ": " << file;

      // What the console shows: the stop, named, and not the closing lines.
      const auto [output, status] = RunRunner(folder_ + "hdm.bat");
      EXPECT_EQ(status, step.exitStatus) << what;
      EXPECT_NE(output.find("\n" + stopped + step.name + " failed."), std::string::npos) << what << ":\n" << output;
      EXPECT_EQ(output.find("Conversion to VX format complete"), std::string::npos) << what << ":\n" << output;
    }
  }
  // And when every step succeeds, the closing lines as they always were.
  const auto [output, status] = RunRunner(folder_ + "hdm.bat");
  EXPECT_EQ(status, 0);
  EXPECT_NE(output.find("\nConversion to VX format complete\nCheck the log file for any errors\nPress any key"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find(stopped), std::string::npos) << output;
}

TEST_F(Chain, RunnerEchoesLikeTheInterpreterAndGoesOnAfterAFailedLine) {
  const std::string perl = zeb::test::Joined({"\"", (scratch_ / "perl").string(), "\\bin\\perl.exe\" say.pl"});
  WriteBytes("say.pl", "print \"@ARGV\\n\";\n");
  WriteBytes("t.bat", perl + " one\r\n"
                     "\r\n"
                     "unknown-program-zeb \"x\"\r\n" +
                     perl + " 1 | more\r\n"
                     "@" + perl + " two\r\n"
                     "@echo off\r\n" +
                     perl + " 100%% > \"out\\x.txt\"\r\n"
                     "echo Check the log file\r\n"
                     "pause\r\n");
  fs::create_directory("out");
  std::string command = "'" ZEB_BIN_DIR "/batchrun' t.bat </dev/null 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  EXPECT_EQ(::pclose(pipe), 0);

  const std::string prompt = zeb::test::Joined({"\n", fs::current_path().string(), ">"});
  const std::string expected = prompt + perl + " one\none\n" +
                               prompt + "unknown-program-zeb \"x\"\n"
                               "batchrun: unknown-program-zeb: No such file or directory\n" +
                               prompt + perl + " 1 | more\n"
                               "batchrun: \"|\" is not supported here: " + perl + " 1 | more\n"
                               "two\n"
                               "Check the log file\n"
                               "Press any key to continue . . . \n";
  EXPECT_EQ(output, expected);
  EXPECT_EQ(ReadBytes("out/x.txt"), "100%\n");
}

TEST(LoadedLibrary, GeneratesThroughItsExports) {
  if (const std::string missing = StandInPerl::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  QuietLaunch quiet;
  ScratchFolder scratch;
  const std::string input = (scratch / "in.txt").string();
  WriteBytes(input, "0028-0836\tNature\n\n");

  LoadedEngine lib;
  const StandInPerl perl(scratch.dir(), lib.dir());
  const std::string registryFile = *perl.Found().front().second;
  ScopedEnv registry("ZEBRINET_REGISTRY", registryFile.c_str());
  EXPECT_STREQ(lib.GetFilterScriptName(), "dedupekey.pl");

  // No output folder: the load files land in the current directory, as does the filter's output.
  const fs::path oldCwd = fs::current_path();
  fs::current_path(scratch.path());
  int32_t result = lib.GenerateTORVAFiles(input.c_str(), "", "", lib.GetFilterScriptName(), nullptr, nullptr, nullptr);
  fs::current_path(oldCwd);
  ASSERT_EQ(result, kGenerated);
  for (const char* name : {"filtered.tmp", "torva.dat", "torva.lhm", "torva.log", "torva.lhd", "torva.lhi"})
    EXPECT_TRUE(fs::exists(scratch / name)) << name;
  EXPECT_EQ(ReadBytes(scratch / "torva.lhi"), "lhi lhm flt 0028-0836\tNature\nlhi lhm flt \n");
  EXPECT_TRUE(lib.exists("hdm.bat"));

  ScopedEnv noRegistry("ZEBRINET_REGISTRY", (scratch / "none.reg").c_str());
  EXPECT_EQ(lib.GenerateTORVAFiles(input.c_str(), "", "", "", nullptr, nullptr, nullptr), kNoPerl);
}
