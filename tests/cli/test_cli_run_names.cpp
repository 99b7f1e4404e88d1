// Names and texts in several scripts through zebrinet: a conversion's files,
// a format's name (saved, listed in line with the others, chosen by name in
// any case) and a holdings load's files and messages, each arriving as given.
#include <gtest/gtest.h>

#include <filesystem>

#include "batch_scratch.h"
#include "cli_run.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPerl = "/usr/bin/perl";

struct Name {
  const char* language;
  std::string text;
};

const Name kNames[] = {
    {"German", "Bestände Zeitschriften"},
    {"French", "Périodiques reçus à Genève"},
    {"Scandinavian", "Tidsskrifter Ærø Øst"},
    {"Greek", "Περιοδικά"},
    {"Cyrillic", "Журналы"},
};

TEST(Names, ConvertAndFormatsTakeThemAsGiven) {
  ProgramCopy zebrinet;
  const std::string marc = ReadBytes(ZEB_FIXTURES_DIR "/app/nature.marc");
  for (const Name& n : kNames) {
    const std::string input = zebrinet.work() + n.text + ".mrc";
    WriteBytes(input, marc);
    const std::string output = n.text + " Ausgabe.txt";
    // A format name of up to 30 bytes, its letters above ASCII compared as they are.
    const std::string format = std::string(n.text).substr(0, n.text.find(' ') == std::string::npos ? n.text.size()
                                                                                                : n.text.find(' '));
    CliResult r = zebrinet.Run({"format", "save", format, "--issn", "022/a", "--title", "245/a", "--separate"});
    ASSERT_EQ(r.status, 0) << n.language << ": " << r.err;

    r = zebrinet.Run({"convert", input, output, "--format", format, "--log", n.text + ".log"});
    EXPECT_EQ(r.status, 0) << n.language << ": " << r.err;
    EXPECT_EQ(ReadBytes(zebrinet.work() + output).rfind("0028-0836\tNature.", 0), 0u) << n.language;
    EXPECT_TRUE(fs::exists(zebrinet.work() + n.text + ".log")) << n.language;
  }
  // ASCII letters match in any case.
  CliResult r = zebrinet.Run({"convert", zebrinet.work() + kNames[0].text + ".mrc", "x.txt", "--format", "BESTäNDE"});
  EXPECT_EQ(r.status, 0) << r.err;

  // Listed in columns counted in characters, not bytes.
  r = zebrinet.Run({"formats"});
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\n  2  Bestände                 022/a  245/a    yes\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  6  Журналы                  022/a  245/a    yes\n"), std::string::npos) << r.out;
}

TEST(Names, AHoldingsLoadGetsThemUnchanged) {
  if (!fs::exists(kPerl)) GTEST_SKIP() << "needs " << kPerl;
  ProgramCopy zebrinet;
  fs::create_directories(zebrinet.work() + "perl/bin");
  fs::create_symlink(kPerl, zebrinet.work() + "perl/bin/perl");
  const std::string registry = zebrinet.work() + "hklm.reg";
  WriteBytes(registry, batchtest::PerlRegistry({{"Path", zebrinet.work() + "perl"}}));
  fs::create_symlink(ZEB_BIN_DIR "/batchrun", zebrinet.dir() + "batchrun");
  for (const char* script : {"hdm.pl", "lhdimport.pl", "lhindex.pl", "dedupekey.pl"})
    fs::copy_file(ZEB_FIXTURES_DIR "/batch/standin.pl", zebrinet.dir() + script);

  for (const Name& n : kNames) {
    const std::string input = zebrinet.work() + n.text + ".txt";
    WriteBytes(input, "0028-0836\tNature\tv.1-\n\n");
    const std::string load = zebrinet.work() + "Ausgabe " + n.text;
    fs::create_directories(load);
    const CliResult r = zebrinet.Run({"generate", input, load, "--default-message", "Keine " + n.text, "--no-filter"},
                                     {{"ZEBRINET_REGISTRY", registry}});
    ASSERT_EQ(r.status, 0) << n.language << ": " << r.err;
    EXPECT_EQ(batchtest::ReadRecord(zebrinet.dir() + "hdm.pl.args"),
              (std::vector<std::string>{input, "-o", load + "/torva.dat", "-m", load + "/torva.lhm", "-l",
                                        load + "/torva.log", "-d", "Keine " + n.text, "-c",
                                        zebrinet.dir() + "holdout.cfg"}))
        << n.language;
    EXPECT_TRUE(fs::exists(load + "/torva.lhi")) << n.language;
  }
}

}  // namespace
