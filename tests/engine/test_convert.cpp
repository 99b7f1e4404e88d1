// One conversion run through the exported ConvertEx and Convert: how it reads its input,
// what it says, what the log receives, and how it stops.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "convert_harness.h"
#include "fixtures.h"
#include "record_builder.h"
#include "zebconv_terms.h"

namespace fs = std::filesystem;
using namespace zeb::test;

namespace {

const std::string kBib = BibRecord("12345678", "0028-0836", "Nature");
const std::string kBibLine = "0028-0836\tNature \t" + std::string(kHoldingsColumn) + "\r\n\r\n";
const std::string kHoldings = HoldingsRecord("98765", "12345678");
const std::string kOtherHoldings = HoldingsRecord("98766", "55555555");

std::string Hex(const std::string& five) {
  std::string shown;
  for (char c : five) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c))));
    if (!shown.empty()) shown += ' ';
    shown += buf;
  }
  return shown;
}

}  // namespace

TEST(Convert, EmptyInputCompletesWithNothing) {
  ConvertHarness h;
  EXPECT_EQ(h.Convert(""), 1);
  EXPECT_EQ(h.messages, RunMessages({}, true, 0, 0, 0, 0));
  EXPECT_TRUE(h.engine.exists("out.txt"));
  EXPECT_EQ(h.Output(), "");
  EXPECT_EQ(h.Log(), OnDisk("Conversion complete : records processed 0 records output 0\r\n"
                            "Errors 0 Warnings 0\r\n"));
}

TEST(Convert, TheReadingEndsQuietlyAtTheEndOrAtAShortLength) {
  // After a pending holdings record and a converted group, the file ends in
  // one of these ways; the record pending then is reported with code 1.
  struct Case {
    const char* name;
    std::string tail;
  } cases[] = {
      {"end of file", ""},
      {"trailing line feed", "\n"},
      {"trailing CR LF", "\r\n"},
      {"four characters", "0012"},
      {"length 00000", "00000" + kBib},
      {"length 00005", "00005" + kBib},
      {"length 00003", "00003"},
  };
  for (const Case& c : cases) {
    ConvertHarness h;
    const std::string input = kHoldings + kBib + kOtherHoldings + c.tail;
    EXPECT_EQ(h.Convert(input), 1);
    EXPECT_EQ(h.messages, RunMessages({}, true, 3, 1, 1, 0)) << c.name;
    EXPECT_EQ(h.Output(), kBibLine) << c.name;
    EXPECT_EQ(h.Log(), LogReport(3, 1, kOtherHoldings) +
                           OnDisk(EndMessage(true, 3, 1) + CountsMessage(1, 0)))
        << c.name;
  }
}

TEST(Convert, ANonDigitInALengthStopsTheReading) {
  struct Case {
    std::string field;
    std::string shown;
  } cases[] = {
      {" 0123", "20 30 31 32 33"},
      {"0a714", "30 61 37 31 34"},
      {"0012\x1d", "30 30 31 32 1d"},
      {"\x80\xff" "012", "ffffff80 ffffffff 30 31 32"},
      {"-0100", "2d 30 31 30 30"},
  };
  for (const Case& c : cases) {
    ConvertHarness h;
    EXPECT_EQ(h.Convert(kBib + kOtherHoldings + c.field + kBib), 1);
    const std::string message =
        "Error; non-numerics in length:" + c.shown + " Processing terminated\r\n\r\n";
    // The holdings record read before it is still reported at the end.
    EXPECT_EQ(h.messages, RunMessages({message}, false, 2, 1, 2, 0)) << c.shown;
    EXPECT_EQ(h.Log(), OnDisk(message) + LogReport(2, 1, kOtherHoldings) +
                           OnDisk(EndMessage(false, 2, 1) + CountsMessage(2, 0)));
    EXPECT_EQ(h.Output(), "0028-0836\tNature \t\r\n\r\n");
  }
}

TEST(Convert, ARecordCutShortHaltsTheRunWithCode13) {
  ConvertHarness h;
  const std::string input = kHoldings + kBib + kOtherHoldings + kBib.substr(0, 50);
  EXPECT_EQ(h.Convert(input), 1);
  EXPECT_EQ(h.messages, RunMessages({}, false, 3, 1, 1, 0));
  // The report has no record text; the pending holdings record is dropped
  // without a report of its own.
  EXPECT_EQ(h.Log(), OnDisk("Record 4 invalid : error 13\n\n\n") +
                         OnDisk(EndMessage(false, 3, 1) + CountsMessage(1, 0)));
  EXPECT_EQ(h.Output(), kBibLine);
}

TEST(Convert, RealFileWhoseFirstLengthPromisesMoreThanTheFileHolds) {
  // The first record claims 50000 characters: it is read like any other
  // record and found short, so nothing after it is silently lost as "complete".
  ConvertHarness h;
  EXPECT_EQ(h.Convert(Fixture("convert/invalid_lengths.mrc")), 1);
  EXPECT_EQ(h.messages, RunMessages({}, false, 0, 0, 1, 0));
  EXPECT_EQ(h.Log(), OnDisk("Record 1 invalid : error 13\n\n\n") +
                         OnDisk(EndMessage(false, 0, 0) + CountsMessage(1, 0)));
}

TEST(Convert, InterveningCharactersAreSkippedAfterEveryRecord) {
  struct Case {
    const char* intervening;
    std::string between;
    bool readsAll;
  } cases[] = {
      {"2", "  ", true},
      {" +2 records", "  ", true},  // read as atoi reads it
      {"65538", "  ", true},        // only the low 16 bits count
      {"1", "\r\n", true},          // a CR LF pair reads as one character
      {"0", "  ", false},
      {"-2", "  ", false},          // a negative count skips nothing
      {"none", "  ", false},
      {"0", "", true},
  };
  const std::string second = BibRecord("22222222", "1234-5678", "Second");
  for (const Case& c : cases) {
    ConvertHarness h;
    const std::string input = kHoldings + c.between + kBib + c.between + second + c.between;
    EXPECT_EQ(h.Convert(input, {.intervening = c.intervening}), 1);
    if (c.readsAll) {
      EXPECT_EQ(h.messages, RunMessages({}, true, 3, 2, 0, 0)) << c.intervening;
      EXPECT_EQ(h.Output(), kBibLine + "1234-5678\tSecond \t\r\n\r\n") << c.intervening;
    } else {
      std::string message = "Error; non-numerics in length:";
      message += Hex(c.between + kBib.substr(0, 3));
      message += " Processing terminated\r\n\r\n";
      EXPECT_EQ(h.messages, RunMessages({message}, false, 1, 0, 2, 0)) << c.intervening;
    }
  }
}

TEST(Convert, HoldingsLeftAtTheEndAreEachReportedUnderTheirOwnNumber) {
  // A real file of four holdings records whose bibliographic record is not in it.
  const std::string holdings = Fixture("convert/holdings_without_bib.mrc");
  ASSERT_EQ(holdings.size(), 720u);
  ConvertHarness h;
  EXPECT_EQ(h.Convert(kBib + holdings), 1);
  EXPECT_EQ(h.messages, RunMessages({}, true, 5, 1, 4, 0));
  std::string expectedLog;
  size_t at = 0;
  for (int number = 2; number <= 5; ++number) {
    const size_t length = std::stoul(holdings.substr(at, 5));
    expectedLog += LogReport(number, 1, holdings.substr(at, length));
    at += length;
  }
  EXPECT_EQ(h.Log(), expectedLog + OnDisk(EndMessage(true, 5, 1) + CountsMessage(4, 0)));

  // The same records followed by the bibliographic record of three of them.
  EXPECT_EQ(h.Convert(holdings + BibRecord("18006871", "0028-0836", "Nature")), 1);
  EXPECT_EQ(h.messages, RunMessages({}, true, 5, 1, 1, 0));
  EXPECT_EQ(h.Output(), "0028-0836\tNature \tinfoOff QB611 cd QB611 maps QB611 \r\n\r\n");
  EXPECT_EQ(h.Log(), LogReport(1, 6, holdings.substr(0, 183)) + OnDisk(EndMessage(true, 5, 1) + CountsMessage(1, 0)));
}

TEST(Convert, TheLogReceivesReportsAndTheEndMessagesOnly) {
  ConvertHarness h;
  const std::string titleOnly = BibRecord("12345678", "", "Nature");
  const std::string input = kOtherHoldings + titleOnly + kHoldings + "0a714";
  EXPECT_EQ(h.Convert(input), 1);
  const std::string message = "Error; non-numerics in length:30 61 37 31 34 Processing terminated\r\n\r\n";
  EXPECT_EQ(h.messages, RunMessages({message}, false, 3, 1, 3, 1));
  EXPECT_EQ(h.Log(), LogReport(2, 22, titleOnly) + LogReport(1, 6, kOtherHoldings) + OnDisk(message) +
                         LogReport(3, 1, kHoldings) + OnDisk(EndMessage(false, 3, 1) + CountsMessage(3, 1)));
  EXPECT_EQ(h.Output(), "\tNature \t\r\n\r\n");
}

TEST(Convert, WithoutALogFileProblemsAreStillCounted) {
  // Key L names a log file, but only the caller decides whether a run keeps one.
  ConvertHarness h({{"holdout.cfg", "L:cfg-named.log\n"}});
  const fs::path cwdLog = fs::current_path() / "cfg-named.log";
  fs::remove(cwdLog);
  EXPECT_EQ(h.Convert(kOtherHoldings + kBib + kHoldings, {.log = false}), 1);
  EXPECT_EQ(h.messages, RunMessages({}, true, 3, 1, 2, 0));
  EXPECT_FALSE(h.engine.exists("run.log"));
  EXPECT_FALSE(h.engine.exists("cfg-named.log"));
  EXPECT_FALSE(fs::exists(cwdLog));
}

// A run that cannot have one of its files ends at once, and leaves the
// output as it found it: no file where there was none, every byte of one
// that was there.
TEST(Convert, FilesThatCannotBeHadEndTheRunAtOnce) {
  ConvertHarness h;
  WriteBytes(h.Path("in.mrc"), kBib);
  const std::string in = h.Path("in.mrc"), out = h.Path("out.txt"), log = h.Path("run.log");
  const std::string nowhere = h.Path("no/such/folder/file");
  struct Case {
    std::string input, output, log;
    std::string message;
  } cases[] = {
      {h.Path("missing.mrc"), out, log, "Error 1 : Cannot open input file\r\n"},
      {in, nowhere, log, "Error 1 : Cannot create output file\r\n"},
      {in, out, nowhere, "Error 1 : Cannot create log file\r\n"},
      // A folder has no records to read.
      {h.engine.dir(), out, log, "Error 1 : Cannot open input file\r\n"},
      {h.Path("folder"), out, log, "Error 1 : Cannot open input file\r\n"},
  };
  fs::create_directory(h.Path("folder"));
  for (const Case& c : cases) {
    for (const bool outputThere : {false, true}) {
      SCOPED_TRACE(c.message + (outputThere ? " (an output file there)" : ""));
      fs::remove(out);
      if (outputThere) WriteBytes(out, "earlier output");
      EXPECT_EQ(h.ConvertPaths(1, c.input.c_str(), c.output.c_str(), c.log.c_str(), "0"), 1);
      std::vector<std::string> expected = DefaultSetupMessages();
      expected.push_back(c.message);
      EXPECT_EQ(h.messages, expected);
      EXPECT_EQ(fs::exists(out), outputThere);
      if (outputThere) {
        EXPECT_EQ(h.engine.files("out.txt"), "earlier output");
      }
      EXPECT_FALSE(h.engine.exists("run.log"));
    }
  }
  EXPECT_EQ(h.ConvertPaths(1, nullptr, out.c_str(), nullptr, nullptr), 1);
  EXPECT_EQ(h.messages.back(), "Error 1 : Cannot open input file\r\n");
}

TEST(Convert, AFormatThatNamesNoRowIsRefusedBeforeAnyFileIsOpened) {
  struct Case {
    int32_t type;
    const char* message;
  } cases[] = {
      {2, "Unknown MARC type :2:\r\n"},
      {-1, "Unknown MARC type :-1:\r\n"},
      {0x7fff, "Unknown MARC type :32767:\r\n"},
      {0x10002, "Unknown MARC type :2:\r\n"},  // the low 16 bits are the type
  };
  for (const Case& c : cases) {
    ConvertHarness h;
    EXPECT_EQ(h.Convert(kBib, {.type = c.type}), 1);
    EXPECT_EQ(h.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(h.engine.exists("out.txt"));
    EXPECT_FALSE(h.engine.exists("run.log"));
  }
  ConvertHarness h;
  EXPECT_EQ(h.Convert(kBib, {.type = 0x10001}), 1);
  EXPECT_EQ(h.messages, RunMessages({}, true, 1, 1, 0, 0));
}

// Convert is the format row and nothing else: high bits of its type, as a
// sign-extended or stale value brings, turn no option on. A file with a
// damaged record shows it: a run going on past it would skip it and say so.
TEST(Convert, TheTypesHighBitsTurnNoOptionOn) {
  const std::string damaged = kHoldings + "0a714" + kBib;
  for (int32_t type : {int32_t{1}, int32_t{0x7fff0001}, int32_t{0x40000001}, static_cast<int32_t>(0xffff0001u)}) {
    SCOPED_TRACE(type);
    ConvertHarness h;
    WriteBytes(h.Path("in.mrc"), damaged);
    EXPECT_EQ(h.engine.Convert(type, h.Path("in.mrc").c_str(), h.Path("out.txt").c_str(), nullptr, "0"), 1);
    EXPECT_EQ(h.messages,
              RunMessages({"Error; non-numerics in length:30 61 37 31 34 Processing terminated\r\n\r\n"}, false, 1,
                          0, 2, 0));
  }
}

// ConvertEx runs nothing on options it cannot read whole or does not know,
// and says why.
TEST(ConvertEx, OptionsItCannotRunAreRefusedWithAMessage) {
  struct Case {
    const char* what;
    bool null;
    uint32_t size;
    uint32_t flags;
    std::string message;
  } cases[] = {
      {"no options", true, 0, 0, "Error 1 : No conversion options given\r\n"},
      {"no size", false, 0, 0, "Error 1 : Conversion options of 0 bytes; at least "},
      {"one field short", false, static_cast<uint32_t>(ZEB_CONVERT_OPTIONS_SIZE_V1 - 4), 0,
       "Error 1 : Conversion options of "},
      {"an unknown flag", false, sizeof(ConvertOptions), 0x4 | ZEB_CONVERT_RECOVER,
       "Error 1 : Unknown conversion options 0x4\r\n"},
      // Sizes between two versions' end inside a field: half a pointer.
      {"half of holdingsPath", false, static_cast<uint32_t>(offsetof(ConvertOptions, holdingsPath) + 4), 0,
       "Error 1 : Conversion options of " + std::to_string(offsetof(ConvertOptions, holdingsPath) + 4) +
           " bytes: no version has that size\r\n"},
      {"charset without its padding", false, static_cast<uint32_t>(offsetof(ConvertOptions, reserved2)), 0,
       "Error 1 : Conversion options of " + std::to_string(offsetof(ConvertOptions, reserved2)) +
           " bytes: no version has that size\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertHarness h;
    WriteBytes(h.Path("in.mrc"), kBib);
    const std::string in = h.Path("in.mrc"), out = h.Path("out.txt"), log = h.Path("run.log");
    ConvertOptions options = zeb::ConvertRequest(1, in.c_str(), out.c_str(), log.c_str(), "0", c.flags);
    options.size = c.size;
    h.messages.clear();
    EXPECT_EQ(h.engine.ConvertEx(c.null ? nullptr : &options), 1);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].substr(0, c.message.size()), c.message);
    EXPECT_FALSE(h.engine.exists("out.txt"));
    EXPECT_FALSE(h.engine.exists("run.log"));
  }
}

// A caller built against an older header hands exactly one of the earlier
// versions: each runs, the fields it lacks taking their defaults.
TEST(ConvertEx, EachVersionsSizeRuns) {
  const size_t sizes[] = {ZEB_CONVERT_OPTIONS_SIZE_V1, offsetof(ConvertOptions, reserved2) + sizeof(uint32_t),
                          sizeof(ConvertOptions)};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    ConvertHarness h;
    WriteBytes(h.Path("in.mrc"), kHoldings + kBib);
    const std::string in = h.Path("in.mrc"), out = h.Path("out.txt");
    ConvertOptions options = zeb::ConvertRequest(1, in.c_str(), out.c_str(), nullptr, nullptr);
    options.size = static_cast<uint32_t>(size);
    h.messages.clear();
    EXPECT_EQ(h.engine.ConvertEx(&options), 1);
    EXPECT_EQ(h.messages, RunMessages({}, true, 2, 1, 0, 0));
    EXPECT_EQ(h.Output(), kBibLine);
  }
}

// A caller built against a later header hands a longer structure: the
// fields this engine knows are read, the rest left alone.
TEST(ConvertEx, ALongerStructureFromALaterCallerRunsOnWhatItKnows) {
  struct Later {
    ConvertOptions known;
    const char* addedLater;
    int32_t alsoAdded;
  };
  ConvertHarness h;
  WriteBytes(h.Path("in.mrc"), kHoldings + kBib);
  const std::string in = h.Path("in.mrc"), out = h.Path("out.txt");
  Later later{zeb::ConvertRequest(1, in.c_str(), out.c_str(), nullptr, nullptr), "x", 7};
  later.known.size = sizeof later;
  h.messages.clear();
  EXPECT_EQ(h.engine.ConvertEx(&later.known), 1);
  EXPECT_EQ(h.messages, RunMessages({}, true, 2, 1, 0, 0));
  EXPECT_EQ(h.Output(), kBibLine);
}

TEST(Convert, KeyFNamingNoRowIsRefusedWithItsOwnMessage) {
  ConvertHarness h({{"holdout.cfg", "F:2\n"}});
  EXPECT_EQ(h.Convert(kBib), 1);
  std::vector<std::string> expected = DefaultSetupMessages();
  expected.push_back("Unknown MARC type :2:specified by config file\r\n");
  EXPECT_EQ(h.messages, expected);
  EXPECT_FALSE(h.engine.exists("out.txt"));
}

TEST(Convert, ARunAfterAnInterruptedOneStartsAfresh) {
  ConvertHarness h;
  // The first run halts with the holdings record still pending.
  EXPECT_EQ(h.Convert(kOtherHoldings + kHoldings + kBib.substr(0, 40)), 1);
  EXPECT_EQ(h.messages, RunMessages({}, false, 2, 0, 1, 0));

  EXPECT_EQ(h.Convert(kHoldings + kBib), 1);
  EXPECT_EQ(h.messages, RunMessages({}, true, 2, 1, 0, 0));
  EXPECT_EQ(h.Output(), kBibLine);
  EXPECT_EQ(h.Log(), OnDisk(EndMessage(true, 2, 1) + CountsMessage(0, 0)));
}

TEST(Convert, AConversionStartedFromTheCallbackDoesNothing) {
  ConvertHarness h;
  const std::string other = h.Path("other.txt");
  int32_t nested = 0;
  h.onMessage = [&](const std::string& text) {
    if (text == UnderwayMessage())
      nested = h.engine.Convert(1, h.Path("in.mrc").c_str(), other.c_str(), nullptr, "0");
  };
  EXPECT_EQ(h.Convert(kHoldings + kBib), 1);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(h.messages, RunMessages({}, true, 2, 1, 0, 0));
  EXPECT_EQ(h.Output(), kBibLine);
  EXPECT_FALSE(h.engine.exists("other.txt"));
}

TEST(Convert, TheInputIsOnlyRead) {
  ConvertHarness h;
  const std::string input = kHoldings + kBib;
  WriteBytes(h.Path("in.mrc"), input);
  fs::permissions(h.Path("in.mrc"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto before = fs::last_write_time(h.Path("in.mrc"));
  const std::string out = h.Path("out.txt");
  WriteBytes(out, "an older output that is replaced");
  EXPECT_EQ(h.ConvertPaths(1, h.Path("in.mrc").c_str(), out.c_str(), nullptr, "0"), 1);
  EXPECT_EQ(h.engine.files("in.mrc"), input);
  EXPECT_EQ(fs::last_write_time(h.Path("in.mrc")), before);
  EXPECT_EQ(h.Output(), kBibLine);
}

TEST(Convert, TheInputNamedAgainAsOutputOrLogOrTheOutputAsLogIsRefusedAndNothingChanges) {
  ConvertHarness h;
  const std::string input = kHoldings + kBib;
  const std::string older = "an older output";
  const std::string in = h.Path("in.mrc"), out = h.Path("out.txt");
  fs::create_directory(h.Path("sub"));
  const char* const outputIsInput = "Error 1 : Output file is the input file\r\n";
  const char* const logIsInput = "Error 1 : Log file is the input file\r\n";
  const char* const logIsOutput = "Error 1 : Log file is the output file\r\n";
  struct Case {
    const char* what;
    std::string output;
    std::string log;  // empty: no log
    const char* message;
  };
  std::vector<Case> cases = {
      {"output: the same name", in, "", outputIsInput},
      {"output: through the current folder", h.Path("./in.mrc"), "", outputIsInput},
      {"output: through a folder and back", h.Path("sub/../in.mrc"), "", outputIsInput},
      {"output: a hard link", h.Path("hard.mrc"), "", outputIsInput},
      {"log: the same name", out, in, logIsInput},
      {"log: a hard link", out, h.Path("hard.mrc"), logIsInput},
      {"log: the output through the current folder", out, h.Path("./out.txt"), logIsOutput},
      // The output file is not there before the run: the two names meet
      // only once it is created, and it goes again.
      {"log: an output still to be made", h.Path("new.txt"), h.Path("sub/../new.txt"), logIsOutput},
  };
#ifdef _WIN32
  cases.push_back({"output: in other letters", h.Path("IN.MRC"), "", outputIsInput});
  cases.push_back({"log: the output in other letters", out, h.Path("Out.TXT"), logIsOutput});
  wchar_t shortName[MAX_PATH];
  const std::wstring longName = fs::path(in).wstring();
  const DWORD length = GetShortPathNameW(longName.c_str(), shortName, MAX_PATH);
  if (length > 0 && length < MAX_PATH && longName != shortName)
    cases.push_back({"log: the input's short name", out, fs::path(shortName).string(), logIsInput});
#else
  cases.push_back({"output: a symbolic link", h.Path("symbolic.mrc"), "", outputIsInput});
  cases.push_back({"log: a symbolic link to the output", out, h.Path("symbolic.txt"), logIsOutput});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(in, input);
    WriteBytes(out, older);
    fs::remove(h.Path("hard.mrc"));
    fs::create_hard_link(in, h.Path("hard.mrc"));
#ifndef _WIN32
    fs::remove(h.Path("symbolic.mrc"));
    fs::remove(h.Path("symbolic.txt"));
    fs::create_symlink(in, h.Path("symbolic.mrc"));
    fs::create_symlink("out.txt", h.Path("symbolic.txt"));
#endif
    const auto before = fs::last_write_time(in);
    EXPECT_EQ(h.ConvertPaths(1, in.c_str(), c.output.c_str(), c.log.empty() ? nullptr : c.log.c_str(), "0"), 1);
    std::vector<std::string> expected = DefaultSetupMessages();
    expected.push_back(c.message);
    EXPECT_EQ(h.messages, expected);
    EXPECT_EQ(h.engine.files("in.mrc"), input);
    EXPECT_EQ(fs::last_write_time(in), before);
    EXPECT_EQ(h.engine.files("out.txt"), older);
    EXPECT_FALSE(h.engine.exists("new.txt"));
  }
  // Different files of the same content, and an older output named on
  // purpose, are no slip: the output is replaced as ever.
  WriteBytes(h.Path("copy.mrc"), input);
  EXPECT_EQ(h.ConvertPaths(1, in.c_str(), out.c_str(), h.Path("copy.mrc").c_str(), "0"), 1);
  EXPECT_EQ(h.messages, RunMessages({}, true, 2, 1, 0, 0));
  EXPECT_EQ(h.Output(), kBibLine);
  // Nor are output and log both sent to the null device, which keeps no
  // data to lose (the benchmark's runs do that).
  const char* nullDevice = fs::exists("/dev/null") ? "/dev/null" : "NUL";
  EXPECT_EQ(h.ConvertPaths(1, in.c_str(), nullDevice, nullDevice, "0"), 1);
  EXPECT_EQ(h.messages, RunMessages({}, true, 2, 1, 0, 0));
}

#ifndef _WIN32
// The files are told apart as the run has them open, not by their names
// beforehand: here the output's name is a link that another thread points
// at the input and at another file in turn all the while, and whichever
// file the run opens, the input loses nothing.
TEST(Convert, AnOutputNameThatChangesWhileTheRunOpensItNeverEmptiesTheInput) {
  ConvertHarness h;
  const std::string input = kHoldings + kBib;
  const std::string in = h.Path("in.mrc"), out = h.Path("out.txt"), flip = h.Path("flip");
  WriteBytes(in, input);
  WriteBytes(h.Path("other.txt"), "");
  fs::create_symlink("in.mrc", out);
  std::atomic<bool> done = false;
  std::thread flipper([&] {
    // A new link renamed over the name, so that the name is never missing.
    for (bool toInput = false; !done; toInput = !toInput) {
      std::error_code ignored;
      fs::create_symlink(toInput ? "in.mrc" : "other.txt", flip, ignored);
      fs::rename(flip, out, ignored);
    }
  });
  int refused = 0;
  int converted = 0;
  for (int i = 0; i < 3000 && h.engine.files("in.mrc") == input; ++i) {
    h.ConvertPaths(1, in.c_str(), out.c_str(), nullptr, "0");
    refused += h.messages.back() == "Error 1 : Output file is the input file\r\n";
    converted += h.messages.back() == CountsMessage(0, 0);
  }
  done = true;
  flipper.join();
  EXPECT_EQ(h.engine.files("in.mrc"), input);
  EXPECT_GT(refused + converted, 0);
}
#endif

TEST(Convert, ALogThatCannotBeWrittenIsNotReportedAsComplete) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device that fails every write";
#endif
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const std::string message = "Error 1 : Cannot write log file \"/dev/full\"\r\n";
  struct Case {
    const char* what;
    std::string input;
    int processed;
    int errors;  // the log's failure counted in
  } cases[] = {
      // Only the closing messages go to the log: they are what is lost.
      {"nothing but the closing messages", kHoldings + kBib, 2, 1},
      // A record report is lost before the closing messages are written.
      {"a record report", kHoldings + kBib + kOtherHoldings, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertHarness h;
    WriteBytes(h.Path("in.mrc"), c.input);
    const std::string out = h.Path("out.txt");
    EXPECT_EQ(h.ConvertPaths(1, h.Path("in.mrc").c_str(), out.c_str(), "/dev/full", "0"), 1);
    EXPECT_EQ(h.messages, RunMessages({message}, false, c.processed, 1, c.errors, 0));
    // A failed run puts no output in place.
    EXPECT_FALSE(h.engine.exists("out.txt"));
    EXPECT_FALSE(h.engine.exists("out.txt.zebrinet-part"));
  }
}

TEST(Convert, InputThatCannotBeReadToItsEndIsNotReportedAsComplete) {
  // Reading a process's own memory from its start fails at once.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no file here whose reading fails";
  ConvertHarness h;
  EXPECT_EQ(h.ConvertPaths(1, "/proc/self/mem", h.Path("out.txt").c_str(), h.Path("run.log").c_str(), "0"), 1);
  const std::string message = "Error 1 : Cannot read input file\r\n";
  EXPECT_EQ(h.messages, RunMessages({message}, false, 0, 0, 1, 0));
  EXPECT_EQ(h.Log(), OnDisk(message + EndMessage(false, 0, 0) + CountsMessage(1, 0)));
}

TEST(Convert, OutputThatCannotBeWrittenIsNotReportedAsComplete) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  ConvertHarness h;
  WriteBytes(h.Path("in.mrc"), kHoldings + kBib);
  const std::string log = h.Path("run.log");
  EXPECT_EQ(h.ConvertPaths(1, h.Path("in.mrc").c_str(), "/dev/full", log.c_str(), "0"), 1);
  const std::string message = "Error 1 : Cannot write output file \"/dev/full\"\r\n";
  EXPECT_EQ(h.messages, RunMessages({message}, false, 2, 1, 1, 0));
  // A failed run puts no log in place.
  EXPECT_FALSE(h.engine.exists("run.log"));
  EXPECT_FALSE(h.engine.exists("run.log.zebrinet-part"));
}

TEST(Convert, MessagesGoToTheCallbackWithItsValueOrElseToStandardOutput) {
  // A format whose name holds a percent sign: the text is never a format.
  const std::string table =
      "OCLC Serials Union List,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\r\n"
      "USMARC,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\r\n"
      "100% %s%d Local,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\r\n";
  ConvertHarness h({{"holdings.dat", table}});
  WriteBytes(h.Path("in.mrc"), kBib);
  const std::string in = h.Path("in.mrc"), out = h.Path("out.txt");
  std::vector<std::string> expected = RunMessages({}, true, 1, 1, 0, 0);
  expected[0] = "Using default holdings fields for type 100% %s%d Local\r\n";
  expected[1] = "Using default biblio fields for type 100% %s%d Local\r\n";

  EXPECT_EQ(h.ConvertPaths(2, in.c_str(), out.c_str(), nullptr, "0"), 1);
  EXPECT_EQ(h.messages, expected);

  auto callback = +[](const char*, intptr_t) -> int32_t { return 0; };
  EXPECT_EQ(h.engine.OutputToScreen(7, callback), reinterpret_cast<intptr_t>(callback));
  EXPECT_EQ(h.engine.OutputToScreen(0, nullptr), 0);
  h.messages.clear();
  testing::internal::CaptureStdout();
  EXPECT_EQ(h.engine.Convert(2, in.c_str(), out.c_str(), nullptr, "0"), 1);
  std::string all;
  for (const std::string& m : expected) all += m;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), all);
  EXPECT_TRUE(h.messages.empty());

  // An engine whose callback was never registered writes there as well.
  LoadedEngine fresh({{"holdings.dat", table}});
  testing::internal::CaptureStdout();
  EXPECT_EQ(fresh.Convert(2, in.c_str(), out.c_str(), nullptr, "0"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), all);
}
