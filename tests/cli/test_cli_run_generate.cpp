// zebrinet generate: the arguments it hands the engine, run through the
// batch runner and stand-ins for the site's Perl scripts, and the engine's
// failures 117 and 119.
#include <gtest/gtest.h>

#include <filesystem>

#include "batch_scratch.h"
#include "cli_run.h"

namespace {

namespace fs = std::filesystem;
using batchtest::PerlRegistry;
using batchtest::ReadRecord;

constexpr const char* kPerl = "/usr/bin/perl";

class Generate : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kPerl)) GTEST_SKIP() << "needs " << kPerl;
    fs::create_directories(zebrinet.work() + "perl/bin");
    fs::create_symlink(kPerl, zebrinet.work() + "perl/bin/perl");
    WriteBytes(registry, PerlRegistry({{"Path", zebrinet.work() + "perl"}}));
    // The runner and the site's scripts lie beside the engine library.
    fs::create_symlink(ZEB_BIN_DIR "/batchrun", zebrinet.dir() + "batchrun");
    for (const char* script : {"hdm.pl", "lhdimport.pl", "lhindex.pl", "dedupekey.pl"})
      fs::copy_file(ZEB_FIXTURES_DIR "/batch/standin.pl", zebrinet.dir() + script);
    WriteBytes(zebrinet.work() + "serials.txt", "0028-0836\tNature\tv.1-\n\n");
    WriteBytes(zebrinet.work() + "local fixes.txt", "");
    fs::create_directories(load);
  }

  CliResult Run(std::vector<std::string> arguments) const {
    return zebrinet.Run(arguments, {{"ZEBRINET_REGISTRY", registry}});
  }
  std::vector<std::string> Received(const std::string& script) const {
    return ReadRecord(zebrinet.dir() + script + ".args");
  }
  // hdm.pl's arguments from its output options on.
  std::vector<std::string> OutputOptions() const {
    return {"-o", load + "/torva.dat", "-m", load + "/torva.lhm", "-l", load + "/torva.log"};
  }

  // The preceding text is not UTF-8: it must reach the scripts byte for byte.
  ProgramCopy zebrinet{{"holdout.cfg", "I:Fonds \xe0:\r\nD:Ask at the desk\r\n"}};
  std::string registry = zebrinet.work() + "hklm.reg";
  std::string load = zebrinet.work() + "load";
};

TEST_F(Generate, TheEnginesTextsAndFilterByDefault) {
  const CliResult r = Run({"generate", "serials.txt", load, "--fixups", "local fixes.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(load + "/torva.lhi"), "lhi lhm flt 0028-0836\tNature\tv.1-\nlhi lhm flt \n");
  EXPECT_EQ(Received("dedupekey.pl"), (std::vector<std::string>{"-i", "serials.txt", "-o", "filtered.tmp"}));
  std::vector<std::string> expected = {"filtered.tmp", "local fixes.txt"};
  for (const std::string& o : OutputOptions()) expected.push_back(o);
  expected.insert(expected.end(),
                  {"-d", "Ask at the desk", "-i", "Fonds \xe0:", "-c", zebrinet.dir() + "holdout.cfg"});
  EXPECT_EQ(Received("hdm.pl"), expected);
}

TEST_F(Generate, OptionsReplaceTheDefaults) {
  const std::string filter = zebrinet.work() + "my filter.pl";
  fs::copy_file(ZEB_FIXTURES_DIR "/batch/standin.pl", filter);
  CliResult r = Run({"generate", "serials.txt", load, "--filter", filter, "--default-message", "See staff",
                     "--preceding", "Held:", "--delimiter", "\\t"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadRecord(filter + ".args"), (std::vector<std::string>{"-i", "serials.txt", "-o", "filtered.tmp", "-b", "\\t"}));
  EXPECT_FALSE(fs::exists(zebrinet.dir() + "dedupekey.pl.args"));

  r = Run({"generate", "serials.txt", load, "--no-filter", "--default-message", "", "--delimiter", "|"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected = {"serials.txt"};
  for (const std::string& o : OutputOptions()) expected.push_back(o);
  expected.insert(expected.end(), {"-b", "|", "-i", "Fonds \xe0:", "-c", zebrinet.dir() + "holdout.cfg"});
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
  // No Perl in the registry: 117, and nothing is written.
  CliResult r = zebrinet.Run({"generate", "serials.txt", load},
                             {{"ZEBRINET_REGISTRY", zebrinet.work() + "none.reg"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zebrinet: generate: Unable to find Perl Interpreter\n");
  EXPECT_FALSE(fs::exists(zebrinet.dir() + "hdm.bat"));

  // Nothing to run the batch file with: 119.
  fs::remove(zebrinet.dir() + "batchrun");
  r = Run({"generate", "serials.txt", load});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zebrinet: generate: Unable to write batch file for executing Perl\n");
  EXPECT_FALSE(fs::exists(load + "/torva.lhi"));
}

TEST_F(Generate, AStepThatFailsStopsTheLoadAndGivesStatus2) {
  const CliResult r = zebrinet.Run({"generate", "serials.txt", load},
                                   {{"ZEBRINET_REGISTRY", registry}, {"ZEB_STANDIN_FAIL", "lhdimport.pl"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("zebrinet: generate: The holdings load stopped: lhdimport.pl failed. "
                       "The load files are not complete.\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(zebrinet.dir() + "lhindex.pl.args"));
  EXPECT_EQ(r.out.find("Conversion to VX format complete"), std::string::npos) << r.out;
}

}  // namespace
