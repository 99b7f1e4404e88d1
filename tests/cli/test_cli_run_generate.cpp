// zebrinet generate: the arguments it hands the engine, run through the
// system's way of running hdm.bat and stand-ins for Perl and the site's
// scripts, and the engine's failures 117 and 119.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "batch_examples.h"
#include "cli_run.h"
#include "generate_rules.h"
#include "standin_perl.h"

namespace {

namespace fs = std::filesystem;

// holdout.cfg's preceding text in Latin-1, as older files hold it. Perl gets
// it as it is on Linux; on Windows as the text it is, in the ANSI code page,
// which the stand-in records in UTF-8.
#ifdef _WIN32
const std::string kPreceding = "Fonds \xc3\xa0:";
#else
const std::string kPreceding = "Fonds \xe0:";
#endif

class Generate : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = StandInPerl::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    perl.emplace(zebrinet.work(), zebrinet.dir());
    WriteBytes(zebrinet.work() + "serials.txt", "0028-0836\tNature\tv.1-\n\n");
    WriteBytes(zebrinet.work() + "local fixes.txt", "");
    fs::create_directories(load);
  }

  CliResult Run(std::vector<std::string> arguments, ProgramCopy::Environment more = {}) const {
    ProgramCopy::Environment environment = perl->Found();
    environment.insert(environment.end(), more.begin(), more.end());
    return zebrinet.Run(arguments, environment);
  }
  std::vector<std::string> Received(const std::string& script) const {
    return ReadRecord(zebrinet.dir() + script + ".args");
  }
  // A file of the load folder as the engine names it.
  std::string Load(const std::string& name) const { return load + kEngineSeparator + name; }
  // hdm.pl's arguments from its output options on.
  std::vector<std::string> OutputOptions() const {
    return {"-o", Load("torva.dat"), "-m", Load("torva.lhm"), "-l", Load("torva.log")};
  }

  ProgramCopy zebrinet{{"holdout.cfg", "I:Fonds \xe0:\r\nD:Ask at the desk\r\n"}};
  std::optional<StandInPerl> perl;
  std::string load = zebrinet.work() + "load";
};

TEST_F(Generate, TheEnginesTextsByDefaultAndItsFilterWhenAsked) {
  // As ZEB's page starts: no filter unless asked for.
  CliResult r = Run({"generate", "serials.txt", load, "--fixups", "local fixes.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(zeb::rules::kFilterByDefault, fs::exists(zebrinet.dir() + "dedupekey.pl.args"));
  EXPECT_EQ(ReadBytes(Load("torva.lhi")), "lhi lhm 0028-0836\tNature\tv.1-\nlhi lhm \n");

  r = Run({"generate", "serials.txt", load, "--fixups", "local fixes.txt", "--filter"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(Load("torva.lhi")), "lhi lhm flt 0028-0836\tNature\tv.1-\nlhi lhm flt \n");
  EXPECT_EQ(Received("dedupekey.pl"), (std::vector<std::string>{"-i", "serials.txt", "-o", "filtered.tmp"}));
  std::vector<std::string> expected = {"filtered.tmp", "local fixes.txt"};
  for (const std::string& o : OutputOptions()) expected.push_back(o);
  expected.insert(expected.end(),
                  {"-d", "Ask at the desk", "-i", kPreceding, "-c", zebrinet.engineDir() + "holdout.cfg"});
  EXPECT_EQ(Received("hdm.pl"), expected);
}

TEST_F(Generate, OptionsReplaceTheDefaults) {
  const std::string filter = zebrinet.work() + "my filter.pl";
  fs::copy_file(zebrinet.dir() + "dedupekey.pl", filter);
  CliResult r = Run({"generate", "serials.txt", load, "--filter", filter, "--default-message", "See staff",
                     "--preceding", "Held:", "--delimiter", "\\t"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadRecord(filter + ".args"), (std::vector<std::string>{"-i", "serials.txt", "-o", "filtered.tmp", "-b", "\\t"}));
  EXPECT_FALSE(fs::exists(zebrinet.dir() + "dedupekey.pl.args"));

  r = Run({"generate", "serials.txt", load, "--no-filter", "--default-message", "", "--delimiter", "|"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected = {"serials.txt"};
  for (const std::string& o : OutputOptions()) expected.push_back(o);
  expected.insert(expected.end(), {"-b", "|", "-i", kPreceding, "-c", zebrinet.engineDir() + "holdout.cfg"});
  EXPECT_EQ(Received("hdm.pl"), expected);
  EXPECT_FALSE(fs::exists(zebrinet.dir() + "dedupekey.pl.args"));
}

TEST_F(Generate, MissingFilesStopItBeforeTheEngineRuns) {
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"generate", "none.txt", load, "--fixups", "also none.txt"}, "cannot find the input file 'none.txt'"},
      {{"generate", "serials.txt", load, "--fixups", "local fixes.txt;none.fix"},
       "the fix-up file 'none.fix' does not exist"},
      {{"generate", "serials.txt", load, "--fixups", "local fixes.txt;"}, "the fix-up file '' does not exist"},
      {{"generate", "serials.txt", load + "/none"}, "the output directory"},
  };
  for (const auto& c : cases) {
    const CliResult r = Run(c.arguments);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(zebrinet.dir() + "hdm.bat"));
}

TEST_F(Generate, TheEnginesFailuresGiveTheirMessagesAndStatus2) {
  // hdm.bat cannot be written where a folder has its name: 119.
  fs::create_directory(zebrinet.dir() + "hdm.bat");
  CliResult r = Run({"generate", "serials.txt", load});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zebrinet: generate: Unable to write batch file for executing Perl\n");
  EXPECT_FALSE(fs::exists(Load("torva.lhi")));
  fs::remove(zebrinet.dir() + "hdm.bat");

#ifndef _WIN32
  // Nothing to run the batch file with: 119 too, with the engine's reason.
  fs::remove(zebrinet.dir() + "batchrun");
  r = Run({"generate", "serials.txt", load});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zebrinet: generate: Unable to write batch file for executing Perl. hdm.bat could not be started: " +
                       zebrinet.engineDir() + "batchrun could not be started. Nothing of the holdings load has run.\n");
  EXPECT_FALSE(fs::exists(Load("torva.lhi")));
#endif

  // No Perl in the registry: 117, the key to set named, and nothing is written.
  fs::remove(zebrinet.dir() + "hdm.bat");
  perl->Forget();
  r = Run({"generate", "serials.txt", load});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("zebrinet: generate: Unable to find Perl Interpreter. Perl was not found: the key "
                        "HKEY_LOCAL_MACHINE\\SOFTWARE\\VARNEX INFORMATION\\PERL5003 (",
                        0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find(" has no value Path. Set Path to the Perl folder, the one that holds bin\\perl.exe"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(zebrinet.dir() + "hdm.bat"));
}

TEST_F(Generate, AStepThatFailsStopsTheLoadAndGivesStatus2) {
  // Exit status 3 or -1, or a crash, at each step.
  const struct {
    const char* script;
    const char* name;
  } steps[] = {{"dedupekey.pl", "the filter dedupekey.pl"},
               {"hdm.pl", "hdm.pl"},
               {"lhdimport.pl", "lhdimport.pl"},
               {"lhindex.pl", "lhindex.pl"}};
  for (const char* how : {batchtest::kFailStep, batchtest::kMinusOneStep, batchtest::kCrashStep}) {
    for (const auto& step : steps) {
      const std::string what = std::string(how) + "=" + step.script;
      const CliResult r = Run({"generate", "serials.txt", load, "--filter"}, {{how, step.script}});
      EXPECT_EQ(r.status, 2) << what;
      EXPECT_NE(r.err.find("zebrinet: generate: The holdings load stopped: " + std::string(step.name) +
                           " failed. The load files are not complete.\n"),
                std::string::npos)
          << what << ": " << r.err;
      EXPECT_EQ(r.out.find("Conversion to VX format complete"), std::string::npos) << what << ": " << r.out;
    }
  }
}

TEST_F(Generate, AnUnattendedRunEndsWithoutWaiting) {
  // Input that is no console, as a scheduler gives: hdm.bat skips its pause.
  CliResult r = Run({"generate", "serials.txt", load, "--filter"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Conversion to VX format complete"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Press any key"), std::string::npos) << r.out;
#ifndef _WIN32
  // On a desktop no terminal window opens for it, which would wait at its
  // pause for a key nobody presses.
  const std::string terminal = zebrinet.work() + "term";
  WriteBytes(terminal, "#!/bin/sh\nprintf started > \"$0.started\"\nexit 0\n");
  fs::permissions(terminal, fs::perms::owner_all);
  r = Run({"generate", "serials.txt", load}, {{"DISPLAY", ":9"}, {"ZEBRINET_TERMINAL", terminal}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(terminal + ".started"));
#endif
  r = Run({"generate", "serials.txt", load, "--no-wait"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("Press any key"), std::string::npos) << r.out;
}

}  // namespace
