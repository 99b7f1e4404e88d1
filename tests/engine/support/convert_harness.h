// Runs the exported Convert of a freshly loaded engine copy on input bytes
// that a test gives, and collects every message the run hands out.
//
//   ConvertHarness h;
//   h.Convert(BuildRecord({...}));
//   EXPECT_EQ(h.messages.back(), "Errors 0 Warnings 0\r\n");
//   EXPECT_EQ(h.Output(), "...");
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "loaded_engine.h"

namespace zeb::test {

class ConvertHarness {
 public:
  ConvertHarness() : ConvertHarness(std::initializer_list<LoadedEngine::File>{}) {}
  explicit ConvertHarness(std::initializer_list<LoadedEngine::File> files);

  struct Options {
    int32_t type = 1;  // USMARC
    const char* intervening = "0";
    bool log = true;
    uint32_t flags = 0;  // ZEB_CONVERT_ bits
    uint32_t charset = ZEB_CHARSET_AS_READ;
    const volatile int32_t* cancel = nullptr;  // the run's stop request
  };

  // Writes the input to in.mrc beside the engine and converts it to out.txt
  // (and run.log) through ConvertEx; messages holds what this run said.
  // Answers its result.
  int32_t Convert(std::string_view input) { return Convert(input, Options{}); }
  int32_t Convert(std::string_view input, const Options& options);
  // The same with the holdings in a file of their own, hold.mrc.
  int32_t ConvertWithHoldings(std::string_view input, std::string_view holdings) {
    return ConvertWithHoldings(input, holdings, Options{});
  }
  int32_t ConvertWithHoldings(std::string_view input, std::string_view holdings, const Options& options);
  // The same with paths of the test's choice (null where the test says so).
  int32_t ConvertPaths(int32_t type, const char* input, const char* output, const char* log,
                       const char* intervening, uint32_t flags = 0, uint32_t charset = ZEB_CHARSET_AS_READ,
                       const char* holdings = nullptr, const volatile int32_t* cancel = nullptr);

  std::string Path(const std::string& name) const { return engine.dir() + name; }
  std::string Output() const { return engine.files("out.txt"); }
  std::string Log() const { return engine.files("run.log"); }

  LoadedEngine engine;
  std::vector<std::string> messages;
  // Called with every message as it arrives, during the run.
  std::function<void(const std::string&)> onMessage;
};

// What one run left behind: its messages, output and log.
struct RunResult {
  std::vector<std::string> messages;
  std::string output;
  std::string log;
};

// Converts the input in a fresh engine copy, with the files given beside
// it, and collects what the run left behind.
RunResult ConvertAndCollect(std::string_view input, const ConvertHarness::Options& options = {},
                            std::initializer_list<LoadedEngine::File> files = {});

// The texts a run hands out, as the engine composes them.
std::vector<std::string> DefaultSetupMessages(const std::string& formatName = "USMARC");
std::string UnderwayMessage();
std::string EndMessage(bool complete, long processed, long output);
std::string CountsMessage(int errors, int warnings);

// Everything a run with the default setup says, from its first message to
// its last, with `middle` between the underway message and the end.
std::vector<std::string> RunMessages(const std::vector<std::string>& middle, bool complete, long processed,
                                     long output, int errors, int warnings);

// What a text-mode file holds for a text written to it: every LF as CR LF.
std::string OnDisk(std::string_view text);

// The lines of a text-mode file (split at CR LF, the last piece dropped when empty).
std::vector<std::string> DiskLines(std::string_view bytes);

// A bibliographic record with a 001, and a 022 $a and a 245 $a where given.
std::string BibRecord(std::string_view control, std::string_view issn, std::string_view title);
// A holdings record: 001, 004 `link`, 852 $a DLC $h QH1, 866 $a v.1-v.10 $z Lacks v.5.
std::string HoldingsRecord(std::string_view control, std::string_view link);
// What one HoldingsRecord gives the holdings column with the default fields.
inline constexpr std::string_view kHoldingsColumn = "DLC QH1 v.1-v.10 Lacks v.5\\n";

// holdings.dat with the built-in rows, the USMARC row's holdings-link flag
// set as given.
std::string LinkFlagTable(int link);

// A log report as ReportRecordProblem writes it, as it lies on disk.
std::string LogReport(int recordNumber, int code, std::string_view record);

}  // namespace zeb::test
