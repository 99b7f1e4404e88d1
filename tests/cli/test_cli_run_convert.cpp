// zebrinet convert, and what every command does with its command line,
// run as a program beside a fresh copy of the engine library.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli_run.h"
#include "loaded_engine.h"
#include "record_builder.h"

#ifdef _WIN32
#include "pe_imports_windows.h"
#endif

namespace {

namespace fs = std::filesystem;

// Runs the zebrinet program as a separate process and checks its exit status, standard output and
// standard error, along with the files it leaves in its work folder. A convert run ends with
// status 0 when it completes, 1 when it completes with record errors, and 2 when it is interrupted
// or refused before starting. Command-line mistakes give status 64 and print nothing on standard
// output. Each case writes its input bytes into the work folder just before its run. One test
// repeats a conversion through LoadedEngine to show that the command line passes the same
// arguments a direct engine call takes.
const std::string kNature = ZEB_FIXTURES_DIR "/app/nature.marc";
// Holdings records with no bibliographic record: converting them reports four record errors and
// outputs nothing, which makes this the fixture for status 1.
const std::string kOrphanHoldings = ZEB_FIXTURES_DIR "/convert/holdings_without_bib.mrc";

class Convert : public ::testing::Test {
 protected:
  // googletest builds the fixture anew for each test, so files one test writes under work() never
  // reach another.
  ProgramCopy zebrinet;
};

TEST_F(Convert, TheEnginesMessagesReachStandardErrorWithLineFeeds) {
  // The format is given in lower case and the engine reports type USMARC, so the name is matched
  // regardless of letter case.
  const CliResult r = zebrinet.Run({"convert", kNature, "nature.txt", "--format", "usmarc"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Standard error must match exactly. Each engine message ends in a single line feed, and
  // standard output stays empty.
  EXPECT_EQ(r.err,
            "Using default holdings fields for type USMARC\n"
            "Using default biblio fields for type USMARC\n"
            "Conversion underway. Please wait\n"
            "Conversion complete : records processed 1 records output 1\n"
            "Errors 0 Warnings 0\n");
  // rfind from position 0 checks only that the output begins with the ISSN, a tab and the title.
  EXPECT_EQ(ReadBytes(zebrinet.work() + "nature.txt").rfind("0028-0836\tNature", 0), 0u);
}

TEST_F(Convert, EachOutcomeHasItsExitStatus) {
  // A letter inside the five length bytes stops the reading at the first record, which gives the
  // interrupted case with nothing processed.
  WriteBytes(zebrinet.work() + "bad length.mrc", "00a12rest of a record");
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    const char* lastLine;  // the end of standard error
  } cases[] = {
      {"complete", {"convert", kNature, "out.txt"}, 0, "Errors 0 Warnings 0\n"},
      {"complete with record errors", {"convert", kOrphanHoldings, "out.txt"}, 1, "Errors 4 Warnings 0\n"},
      {"interrupted", {"convert", "bad length.mrc", "out.txt"}, 2,
       "Conversion interrupted : records processed 0 records output 0\nErrors 1 Warnings 0\n"},
      {"output cannot be created", {"convert", kNature, "no such folder/out.txt"}, 2,
       "Error 1 : Cannot create output file\n"},
      {"log cannot be created", {"convert", kNature, "out.txt", "--log", "no such folder/log.txt"}, 2,
       "Error 1 : Cannot create log file\n"},
      {"input not there", {"convert", "missing.mrc", "out.txt"}, 2,
       "zebrinet: convert: cannot find the input file 'missing.mrc'\n"},
  };
  // Only the tail of standard error is compared, so the engine messages that come before it may
  // differ from case to case.
  for (const auto& c : cases) {
    const CliResult r = zebrinet.Run(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    EXPECT_TRUE(r.err.ends_with(c.lastLine)) << c.what << "\n" << r.err;
  }
}

// MARCXML input ends each way an exchange file does, with the same statuses.
TEST_F(Convert, MarcXmlHasTheExitStatusOfEachOutcome) {
  // One MARCXML record with a leader, a 001, an ISSN in 022/a and a title in 245/a, built inline
  // so that each case can wrap or alter it.
  const std::string record =
      "<record><leader>00000nas a2200000 a 4500</leader><controlfield tag=\"001\">b1</controlfield>"
      "<datafield tag=\"022\" ind1=\" \" ind2=\" \"><subfield code=\"a\">0028-0836</subfield></datafield>"
      "<datafield tag=\"245\" ind1=\"1\" ind2=\"0\"><subfield code=\"a\">Nature</subfield></datafield></record>";
  // The text code="a" is exactly 8 characters, so the whole attribute is swapped for code="ab".
  // The first match lies in the 022 field, and the two-character code makes the engine log record
  // 2 as error 17.
  const std::string unmappable = std::string(record).replace(record.find("code=\"a\""), 8, "code=\"ab\"");
  const struct {
    const char* what;
    std::string xml;
    int status;
    std::string lastLines;
    const char* logHolds;
  } cases[] = {
      {"complete", "<collection>" + record + "</collection>", 0,
       "Conversion complete : records processed 1 records output 1\nErrors 0 Warnings 0\n", ""},
      {"a record no exchange record can hold", "<collection>" + record + unmappable + "</collection>", 1,
       "Conversion complete : records processed 1 records output 1\nErrors 1 Warnings 0\n",
       "Record 2 invalid : error 17"},
      {"no MARC record", "<collection><item/></collection>", 1,
       "Error; no MARC records found in the XML document\n"
       "Conversion complete : records processed 0 records output 0\nErrors 1 Warnings 0\n",
       "no MARC records found"},
      {"not well-formed", "<collection>" + record + "\n<record></collection>", 2,
       "Error; XML not well-formed at line 2 column 11: mismatched tag. Processing terminated\n\n"
           "Conversion interrupted : records processed 1 records output 1\nErrors 1 Warnings 0\n",
       "mismatched tag"},
  };
  for (const auto& c : cases) {
    // Each case rewrites in.xml before its run, so a run reads only its own case.
    WriteBytes(zebrinet.work() + "in.xml", c.xml);
    const CliResult r = zebrinet.Run({"convert", "in.xml", "out.txt", "--log", "run.log"});
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    EXPECT_TRUE(r.err.ends_with(c.lastLines)) << c.what << "\n" << r.err;
    EXPECT_NE(ReadBytes(zebrinet.work() + "run.log").find(c.logHolds), std::string::npos) << c.what;
  }
}

TEST_F(Convert, QuietShowsTheClosingMessagesOrWhyThereAreNone) {
  // With --quiet only the closing lines remain. The four orphan holdings are all processed and
  // none output, so the run completes with status 1.
  CliResult r = zebrinet.Run({"convert", kOrphanHoldings, "out.txt", "--quiet", "--log", "run.log"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Conversion complete : records processed 4 records output 0\nErrors 4 Warnings 0\n");
  // The records with problems are in the log.
  EXPECT_NE(ReadBytes(zebrinet.work() + "run.log").find("Record 4 invalid : error 1"), std::string::npos);

  // A failure before any record is read is still reported under --quiet, with status 2.
  r = zebrinet.Run({"convert", kNature, "no such folder/out.txt", "--quiet"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.ends_with("Error 1 : Cannot create output file\n")) << r.err;
}

// A run that stops before the end of its input says why, quiet or not:
// here a length with a letter, more records without a 001 than can wait
// for a bibliographic record, and a Ctrl-Z with a record after it.
TEST_F(Convert, QuietShowsWhyARunStoppedEarly) {
  // Builds 501 records that have a 245 but no 001. They exceed the 500 that can wait for a
  // bibliographic record, so the engine halts after processing 500.
  std::string unknown;
  for (int i = 0; i < 501; ++i)
    unknown += zeb::test::BuildRecord({zeb::test::Data("245", '1', '0', {{'a', "Title " + std::to_string(i)}})});
  WriteBytes(zebrinet.work() + "no 001.mrc", unknown);
  // The same five length bytes with a letter used in the exit-status test.
  WriteBytes(zebrinet.work() + "bad length.mrc", "00a12rest of a record");
  const std::string nature = ReadBytes(kNature);
  // Two copies of the record around a Ctrl-Z byte. If the record is N bytes long, the Ctrl-Z sits
  // at byte N and the N bytes of the second copy go unread.
  WriteBytes(zebrinet.work() + "ctrl-z.mrc", nature + "\x1a" + nature);
  // Built from nature.size() so the expected offset and unread count follow the fixture's actual
  // length.
  const std::string ctrlZ = "Error 1 : Input ends at a Ctrl-Z at byte " + std::to_string(nature.size()) + "; " +
                            std::to_string(nature.size()) + " bytes after it not read\n" +
                            "Conversion interrupted : records processed 1 records output 1\nErrors 1 Warnings 0\n";
  const struct {
    const char* input;
    std::string err;
  } cases[] = {
      {"no 001.mrc",
       "Out of storage space for pending records. Job halted\n"
       "Conversion interrupted : records processed 500 records output 0\nErrors 0 Warnings 0\n"},
      {"bad length.mrc",
       "Error; non-numerics in length:30 30 61 31 32 Processing terminated\n\n"
       "Conversion interrupted : records processed 0 records output 0\nErrors 1 Warnings 0\n"},
      {"ctrl-z.mrc", ctrlZ},
  };
  for (const auto& c : cases) {
    // Every early stop ends with status 2, and standard error must equal the reason plus the
    // closing lines. After a parse stop, that text includes a blank line.
    const CliResult r = zebrinet.Run({"convert", c.input, "out.txt", "--quiet"});
    EXPECT_EQ(r.status, 2) << c.input;
    EXPECT_EQ(r.err, c.err) << c.input;
  }
}

TEST_F(Convert, TheSameFileUnderAnyNameIsRefusedWithStatus2AndKeepsItsBytes) {
  const std::string record = ReadBytes(kNature);
  // A name with a space and a non-ASCII letter, so path comparison is tested on more than plain
  // ASCII.
  const std::string name = "Bestände é.mrc";
  // The sub folder makes sub/../name a second spelling of the same path. It is also a folder given
  // as input in the last case.
  fs::create_directory(zebrinet.work() + "sub");
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"convert", name, name}, "Error 1 : Output file is the input file\n"},
      {{"convert", name, "sub/../" + name}, "Error 1 : Output file is the input file\n"},
      {{"convert", name, zebrinet.work() + name}, "Error 1 : Output file is the input file\n"},
      {{"convert", name, "out.txt", "--log", "./" + name}, "Error 1 : Log file is the input file\n"},
      {{"convert", name, "out.txt", "--log", "./out.txt"}, "Error 1 : Log file is the output file\n"},
      {{"convert", "sub", "out.txt"}, "Error 1 : Cannot open input file\n"},
  };
  for (const auto& c : cases) {
    // The input is rewritten before every case, so one case's outcome cannot affect the next.
    WriteBytes(U8(zebrinet.work() + name), record);
    const CliResult r = zebrinet.Run(c.arguments);
    EXPECT_EQ(r.status, 2) << c.says << "\n" << r.err;
    EXPECT_TRUE(r.err.ends_with(c.says)) << r.err;
    // After every refusal the input keeps its bytes and no out.txt exists, even where out.txt was
    // the intended output or the log.
    EXPECT_EQ(ReadBytes(U8(zebrinet.work() + name)), record) << c.says;
    EXPECT_FALSE(fs::exists(zebrinet.work() + "out.txt")) << c.says;
  }
}

TEST_F(Convert, AHaltsReasonIsALineOfItsOwnAboveTheClosingOnes) {
  // More holdings records than can wait for their bibliographic record.
  const std::string holdings = ReadBytes(kOrphanHoldings);
  // The orphan file holds four records, so repeating it until at least 130 copies gives 520 or
  // more records, past the 500 that can wait.
  std::string input;
  while (input.size() < 130 * holdings.size()) input += holdings;
  WriteBytes(zebrinet.work() + "many holdings.mrc", input);
  const CliResult r = zebrinet.Run({"convert", "many holdings.mrc", "out.txt"});
  EXPECT_EQ(r.status, 2);
  // Without --quiet the halt reason is its own line, between the start message and the closing
  // lines.
  EXPECT_TRUE(r.err.ends_with("Conversion underway. Please wait\n"
                              "Out of storage space for pending records. Job halted\n"
                              "Conversion interrupted : records processed 500 records output 0\n"
                              "Errors 0 Warnings 0\n"))
      << r.err;
}

// The run gets the arguments the page passes: the format's row, the files,
// the log or none, and the count of characters between records.
TEST_F(Convert, GivesTheEngineTheFormatLogAndSkipAsAsked) {
  // Each record followed by two blanks: read only when they are skipped.
  const std::string record = ReadBytes(kNature);
  WriteBytes(zebrinet.work() + "spaced.mrc", record + "  " + record + "  ");
  // --format 1 selects the table by row number (row 1 is USMARC), and the skip count of 2 lets
  // both records be read.
  CliResult r = zebrinet.Run({"convert", "spaced.mrc", "spaced.txt", "--skip", "2", "--format", "1",
                              "--log", "spaced.log"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("records processed 2 records output 2"), std::string::npos) << r.err;

  // The same run made directly through the exports.
  LoadedEngine engine;
  // A separately loaded engine writes its output and log in its own folder. These are compared
  // byte for byte with the program's files.
  const std::string out = engine.dir() + "spaced.txt";
  const std::string log = engine.dir() + "spaced.log";
  const std::string input = zebrinet.work() + "spaced.mrc";
  // The screen callback ignores every message and returns 1, so the direct run prints nothing.
  engine.OutputToScreen(0, [](const char*, intptr_t) -> int32_t { return 1; });
  // Row 1, the same input, output and log, and the skip count as the string "2".
  engine.Convert(1, input.c_str(), out.c_str(), log.c_str(), "2");
  EXPECT_EQ(ReadBytes(zebrinet.work() + "spaced.txt"), ReadBytes(out));
  EXPECT_EQ(ReadBytes(zebrinet.work() + "spaced.log"), ReadBytes(log));

  // Without skipping, the two blanks after the first record are read as the start of the next
  // length, and the engine stops with status 2.
  r = zebrinet.Run({"convert", "spaced.mrc", "unspaced.txt"});
  EXPECT_EQ(r.status, 2) << "without --skip the blanks stop the reading";
  EXPECT_NE(r.err.find("Error; non-numerics in length:20 20"), std::string::npos) << r.err;
}

// --recover goes on past a damaged record: here a copy of the record whose
// length is one too many, between two good ones.
TEST_F(Convert, RecoverGoesOnPastDamagedRecords) {
  const std::string record = ReadBytes(kNature);
  std::string damaged = record;
  // Adds one to the five-digit length at the start of the record and pads it back to five digits
  // with leading zeros. For example, 00348 would become 00349.
  const int length = std::stoi(damaged.substr(0, 5)) + 1;
  damaged.replace(0, 5, std::string(5 - std::to_string(length).size(), '0') + std::to_string(length));
  // The damaged copy sits between two good ones, so it starts at byte record.size(), the offset
  // the log must name.
  WriteBytes(U8(zebrinet.work() + "damaged é.mrc"), record + damaged + record);

  // --recover skips the damaged record. Two of the three records are processed, the skip is
  // counted in its own closing line, and the run ends with status 1.
  CliResult r = zebrinet.Run({"convert", "damaged é.mrc", "out.txt", "--recover", "--quiet", "--log", "run é.log"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err,
            "Conversion complete : records processed 2 records output 2\n"
            "Damaged records skipped 1\n"
            "Errors 1 Warnings 0\n");
  EXPECT_NE(ReadBytes(U8(zebrinet.work() + "run é.log")).find("Record 2 invalid : error 14 at byte " +
                                                           std::to_string(record.size())),
            std::string::npos);

  // Without --recover the same input stops the run with status 2, and no skip count appears.
  r = zebrinet.Run({"convert", "damaged é.mrc", "out.txt", "--quiet"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err.find("Damaged"), std::string::npos) << r.err;
}

// --holdings joins a file of holdings records to the input's records: the
// same output and log as the records in one file, holdings first.
TEST_F(Convert, HoldingsFromAFileOfTheirOwn) {
  const std::string nature = ReadBytes(kNature);
  using zeb::test::Control;
  using zeb::test::Data;
  // A holdings record with its own 001, an 004, and 852 and 866 fields. In one.mrc it is placed
  // before the bibliographic record.
  const std::string holdings = zeb::test::BuildRecord({Control("001", "h1"), Control("004", "417826"),
                                                       Data("852", ' ', ' ', {{'a', "DLC"}}),
                                                       Data("866", ' ', ' ', {{'a', "v.1-v.10"}})});
  WriteBytes(zebrinet.work() + "bibs.mrc", nature);
  WriteBytes(U8(zebrinet.work() + "fonds é.mrc"), holdings);
  WriteBytes(zebrinet.work() + "one.mrc", holdings + nature);
  // Saves a format named Local whose message fields include 852/a, so the holdings value DLC
  // reaches the output.
  CliResult r = zebrinet.Run({"format", "save", "Local", "--issn", "022/a", "--title", "245/anp", "--holdings",
                              "852/a,866/a", "--separate"});
  ASSERT_EQ(r.status, 0) << r.err;

  r = zebrinet.Run({"convert", "bibs.mrc", "two.txt", "--format", "Local", "--holdings", "fonds é.mrc", "--log",
                    "two.log"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = zebrinet.Run({"convert", "one.mrc", "one.txt", "--format", "Local", "--log", "one.log"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadBytes(zebrinet.work() + "one.txt").find("DLC"), std::string::npos);
  // The run with two files must produce the same output and log, byte for byte, as the run with
  // one combined file.
  EXPECT_EQ(ReadBytes(zebrinet.work() + "two.txt"), ReadBytes(zebrinet.work() + "one.txt"));
  EXPECT_EQ(ReadBytes(zebrinet.work() + "two.log"), ReadBytes(zebrinet.work() + "one.log"));

  // --quiet says why the reading of the holdings file stopped.
  WriteBytes(zebrinet.work() + "broken.mrc", holdings + "0a714");
  // broken.mrc is a valid holdings record followed by length bytes with a letter, so reading the
  // holdings file fails after one record.
  r = zebrinet.Run({"convert", "bibs.mrc", "two.txt", "--format", "Local", "--holdings", "broken.mrc", "--quiet"});
  EXPECT_EQ(r.status, 2) << r.err;
  // The reason carries a "Holdings file:" prefix. No input record is counted, because the run
  // stops while the holdings file is being read.
  EXPECT_EQ(r.err,
            "Holdings file: Error; non-numerics in length:30 61 37 31 34 Processing terminated\n\n"
            "Conversion interrupted : records processed 0 records output 0\n"
            "Errors 1 Warnings 0\n");

  r = zebrinet.Run({"convert", "bibs.mrc", "three.txt", "--format", "Local", "--holdings", "absent.mrc"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("cannot find the holdings file"), std::string::npos) << r.err;
  // A missing holdings file is refused before the output file is created.
  EXPECT_FALSE(fs::exists(zebrinet.work() + "three.txt"));
}

TEST(CommandLine, AWrongOneGetsAClearMessageAndStatus64) {
  ProgramCopy zebrinet;
  WriteBytes(zebrinet.work() + "in.txt", "x\n");
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{}, "A subcommand is required"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"convert", kNature}, "OUTPUT is required"},
      {{"convert", kNature, "out.txt", "--skip", "two"}, "--skip"},
      {{"convert", kNature, "out.txt", "--skip", "40000"}, "--skip"},
      {{"convert", kNature, "out.txt", "--format", "MARC 21"}, "no format 'MARC 21'"},
      {{"convert", kNature, ""}, "the output file needs a name"},
      {{"convert", kNature, "out.txt", "--colour"}, "--colour"},
      {{"formats", "--xml"}, "--xml"},
      {{"format"}, "A subcommand is required"},
      {{"format", "save", "Local", "--title", "245/a"}, "--issn is required"},
      {{"format", "save", "Local", "--issn", "22/a", "--title", "title/a"}, "--title 'title/a'"},
      {{"generate", "in.txt"}, "OUTDIR is required"},
      {{"generate", "in.txt", ".", "--filter", "x.pl", "--no-filter"}, "excludes"},
      {{"generate", "in.txt", ".", "--delimiter", "ab"}, "--delimiter 'ab'"},
  };
  for (const auto& c : cases) {
    const CliResult r = zebrinet.Run(c.arguments);
    // Label for failure messages: the subcommand, or "(nothing)" for an empty command line.
    const std::string what = c.arguments.empty() ? "(nothing)" : c.arguments[0];
    EXPECT_EQ(r.status, 64) << what << ": " << r.err;
    EXPECT_TRUE(r.err.starts_with("zebrinet: ")) << what << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
    // No case writes to standard output. None creates out.txt, even the convert cases that name
    // it.
    EXPECT_EQ(r.out, "") << what;
  }
  EXPECT_FALSE(fs::exists(zebrinet.work() + "out.txt"));
}

TEST(CommandLine, EveryCommandHasHelpAndTheProgramItsVersion) {
  ProgramCopy zebrinet;
  const struct {
    std::vector<std::string> arguments;
    const char* usage;
  } cases[] = {
      {{"--help"}, "Usage: zebrinet [OPTIONS] SUBCOMMAND"},
      {{"convert", "--help"}, "Usage: zebrinet convert [OPTIONS] INPUT OUTPUT"},
      {{"formats", "--help"}, "Usage: zebrinet formats [OPTIONS]"},
      {{"format", "save", "--help"}, "Usage: zebrinet format save [OPTIONS] NAME"},
      {{"generate", "-h"}, "Usage: zebrinet generate [OPTIONS] INPUT OUTDIR"},
  };
  for (const auto& c : cases) {
    const CliResult r = zebrinet.Run(c.arguments);
    EXPECT_EQ(r.status, 0) << c.usage;
    EXPECT_NE(r.out.find(c.usage), std::string::npos) << r.out;
    // Every help text also describes the exit statuses.
    EXPECT_NE(r.out.find("Exit status"), std::string::npos) << r.out;
    // The manual as the system has it: on Windows the text beside the
    // program, with the line that sets Perl's key.
#ifdef _WIN32
    EXPECT_NE(r.out.find("See zebrinet.txt"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("reg add \"HKLM\\SOFTWARE\\VARNEX INFORMATION\\PERL5003\" /v Path"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("zebrinet(1)"), std::string::npos) << r.out;
#else
    EXPECT_NE(r.out.find("See zebrinet(1)."), std::string::npos) << r.out;
#endif
  }
  const CliResult version = zebrinet.Run({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version text is the program name and the version the build defines, followed by one line
  // feed.
  EXPECT_EQ(version.out, "zebrinet " ZEB_PROJECT_VERSION "\n");
}

TEST(CommandLine, WithoutTheEngineOrOneOfItsCallsTheProgramDoesNotStart) {
  // What the system's loader reports: on Linux a message naming what is
  // missing; on Windows the process's status (a missing DLL, a missing
  // entry point), as the message goes to a window or a debug channel.
#ifdef _WIN32
  // The library with a call missing is built only with the desktop program.
  constexpr long long kNoLibrary = 0xC0000135;
  // Used only when the build defines a library that lacks a call and the tests are not running
  // under wine.
  [[maybe_unused]] constexpr long long kNoEntry = 0xC0000139;
  // The empty-name case must fail the way a missing engine library does.
  std::vector<std::pair<std::string, long long>> cases = {{"", kNoLibrary}};
#else
  // On Linux the loader's message must name the engine library.
  std::vector<std::pair<std::string, const char*>> cases = {{"", "libzebconv.so"}};
#endif
#ifdef ZEB_NINE_EXPORTS_FILE
#ifdef _WIN32
  // wine binds a call the DLL lacks to a stub: there the import table
  // shows that Windows' loader would refuse the program.
  if (zeb::test::UnderWine()) {
    // Under wine the program would start anyway, so the test instead checks that the program
    // imports GetNextIndex from zebconv.dll.
    const std::vector<std::string> imported = zeb::test::ImportedNames(ZEB_CLI_PROGRAM, "zebconv.dll");
    EXPECT_NE(std::find(imported.begin(), imported.end(), "GetNextIndex"), imported.end());
  } else {
    cases.emplace_back(ZEB_NINE_EXPORTS_FILE, kNoEntry);
  }
#else
  // On Linux the loader's message must name the missing call.
  cases.emplace_back(ZEB_NINE_EXPORTS_FILE, "GetNextIndex");
#endif
#endif
  for (const auto& [library, reported] : cases) {
    // A fresh copy for each case, because ReplaceEngine changes the library beside that copy.
    ProgramCopy zebrinet;
    zebrinet.ReplaceEngine(library);
    // Even a command that needs no engine call: the loader stops the program first.
    const CliResult r = zebrinet.Run({"--version"});
    EXPECT_EQ(r.out, "") << reported;
#ifdef _WIN32
    // On Windows the exit status itself is the loader's code, shown in hex when the check fails.
    EXPECT_EQ(r.status, reported) << std::hex << r.status;
#else
    EXPECT_NE(r.status, 0) << reported;
    EXPECT_NE(r.err.find(reported), std::string::npos) << r.err;
#endif
  }
}

TEST(CommandLine, TheManualPageLiesBesideTheProgram) {
  // zebrinet.1 is read from the program's own folder. Each listed part must appear in it,
  // including the usage-error status 64.
  const std::string page = ReadBytes(fs::path(ZEB_CLI_PROGRAM).parent_path() / "zebrinet.1");
  for (const char* part : {".TH ZEBRINET 1", "convert", "formats", "format save", "generate", "EXIT STATUS", "64"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
}

}  // namespace
