// zebrinet generate: the arguments it hands the engine, run through the
// system's way of running hdm.bat and stand-ins for Perl and the site's
// scripts, and the engine's failures 117 and 119.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "cli_run.h"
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
    perl.emplace(zebrinet);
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

TEST_F(Generate, TheEnginesTextsAndFilterByDefault) {
  const CliResult r = Run({"generate", "serials.txt", load, "--fixups", "local fixes.txt"});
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
  // Nothing to run the batch file with: 119 too.
  fs::remove(zebrinet.dir() + "batchrun");
  r = Run({"generate", "serials.txt", load});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zebrinet: generate: Unable to write batch file for executing Perl\n");
  EXPECT_FALSE(fs::exists(Load("torva.lhi")));
#endif

  // No Perl in the registry: 117, and nothing is written.
  fs::remove(zebrinet.dir() + "hdm.bat");
  perl->Forget();
  r = Run({"generate", "serials.txt", load});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zebrinet: generate: Unable to find Perl Interpreter\n");
  EXPECT_FALSE(fs::exists(zebrinet.dir() + "hdm.bat"));
}

TEST_F(Generate, AStepThatFailsStopsTheLoadAndGivesStatus2) {
  const CliResult r = Run({"generate", "serials.txt", load}, {{"ZEB_STANDIN_FAIL", "lhdimport.pl"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("zebrinet: generate: The holdings load stopped: lhdimport.pl failed. "
                       "The load files are not complete.\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(zebrinet.dir() + "lhindex.pl.args"));
  EXPECT_EQ(r.out.find("Conversion to VX format complete"), std::string::npos) << r.out;
}

}  // namespace
