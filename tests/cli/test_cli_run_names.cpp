// Names and texts in several scripts through zebrinet: a conversion's files,
// a format's name (saved, listed in line with the others, chosen by name in
// any case) and a holdings load's files and messages, each arriving as given.
// Under Windows a load whose names the system's code pages cannot carry to
// Perl is refused, naming the text, before anything runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "cli_run.h"
#include "script_names.h"
#include "standin_perl.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

TEST(Names, ConvertAndFormatsTakeThemAsGiven) {
  ProgramCopy zebrinet;
  const std::string marc = ReadBytes(ZEB_FIXTURES_DIR "/app/nature.marc");
  for (const ScriptName& n : kScriptNames) {
    const std::string input = zebrinet.work() + n.text + ".mrc";
    WriteBytes(U8(input), marc);
    const std::string output = n.text + " Ausgabe.txt";
    // A format name of up to 30 bytes, its letters above ASCII compared as they are.
    const std::string format = std::string(n.text).substr(0, n.text.find(' ') == std::string::npos ? n.text.size()
                                                                                                : n.text.find(' '));
    CliResult r = zebrinet.Run({"format", "save", format, "--issn", "022/a", "--title", "245/a", "--separate"});
    ASSERT_EQ(r.status, 0) << n.language << ": " << r.err;

    r = zebrinet.Run({"convert", input, output, "--format", format, "--log", n.text + ".log"});
    EXPECT_EQ(r.status, 0) << n.language << ": " << r.err;
    EXPECT_EQ(ReadBytes(U8(zebrinet.work() + output)).rfind("0028-0836\tNature.", 0), 0u) << n.language;
    EXPECT_TRUE(fs::exists(U8(zebrinet.work() + n.text + ".log"))) << n.language;
  }
  // ASCII letters match in any case.
  CliResult r = zebrinet.Run({"convert", zebrinet.work() + kScriptNames[0].text + ".mrc", "x.txt", "--format", "BESTäNDE"});
  EXPECT_EQ(r.status, 0) << r.err;

  // Listed in columns counted in characters, not bytes.
  r = zebrinet.Run({"formats"});
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\n  2  Bestände                 022/a  245/a    yes\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  6  Журналы                  022/a  245/a    yes\n"), std::string::npos) << r.out;
}

TEST(Names, AHoldingsLoadGetsThemUnchangedOrIsRefusedNamingThem) {
  if (const std::string missing = StandInPerl::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  ProgramCopy zebrinet;
  StandInPerl perl(zebrinet.work(), zebrinet.dir());

  for (const ScriptName& n : kScriptNames) {
    const std::string input = zebrinet.work() + n.text + ".txt";
    WriteBytes(U8(input), "0028-0836\tNature\tv.1-\n\n");
    const std::string load = zebrinet.work() + "Ausgabe " + n.text;
    fs::create_directories(U8(load));
    for (const char* script : {"hdm.pl", "lhindex.pl"}) fs::remove(zebrinet.dir() + script + ".args");
    const CliResult r =
        zebrinet.Run({"generate", input, load, "--default-message", "Keine " + n.text, "--no-filter"}, perl.Found());
    const bool arrived = r.status == 0;
#ifdef _WIN32
    if (GetACP() == 1252 && n.westernWindows) {
      EXPECT_EQ(arrived, *n.westernWindows) << n.language << ": " << r.err;
    }
#else
    EXPECT_TRUE(arrived) << n.language << ": " << r.err;
#endif
    if (!arrived) {
      EXPECT_EQ(r.status, 2) << n.language;
      EXPECT_EQ(r.err, "zebrinet: generate: hdm.bat was not written: the input file \"" + input +
                           "\" holds a character that can't reach the Perl scripts unchanged on this system.\n")
          << n.language;
      EXPECT_FALSE(fs::exists(zebrinet.dir() + "hdm.pl.args")) << n.language;
      continue;
    }
    const std::string out = load + kEngineSeparator;
    EXPECT_EQ(ReadRecord(zebrinet.dir() + "hdm.pl.args"),
              (std::vector<std::string>{input, "-o", out + "torva.dat", "-m", out + "torva.lhm", "-l",
                                        out + "torva.log", "-d", "Keine " + n.text, "-c",
                                        zebrinet.engineDir() + "holdout.cfg"}))
        << n.language;
    EXPECT_EQ(ReadBytes(U8(out + "torva.lhi")), "lhi lhm 0028-0836\tNature\tv.1-\nlhi lhm \n") << n.language;
#ifdef _WIN32
    // Perl reads its command line in the ANSI code page: it sees the same.
    for (const char* script : {"hdm.pl", "lhdimport.pl", "lhindex.pl"}) {
      const std::string recorded = zebrinet.dir() + script;
      EXPECT_EQ(ReadBytes(recorded + ".ansi"), ReadBytes(recorded + ".wide")) << n.language << ": " << script;
    }
#endif
  }
}

}  // namespace
