/*
 * Runs the engine's ConvertEx on files in a loaded engine copy's folder, and composes the texts
 * and records that tests compare against. Building a harness registers Collect for screen output,
 * so each message of a run lands in messages and also goes to onMessage. Convert and
 * ConvertWithHoldings write their inputs beside the engine and pass into ConvertPaths, which
 * clears messages before each run.
 */
#include "convert_harness.h"

#include "record_builder.h"
#include "zebconv_terms.h"

namespace zeb::test {

namespace {

// The user value is the harness address that the constructor registered. The message is stored
// first, so onMessage receives the stored copy. Always answers 0.
int32_t Collect(const char* text, intptr_t user) {
  auto* harness = reinterpret_cast<ConvertHarness*>(user);
  harness->messages.push_back(text);
  if (harness->onMessage) harness->onMessage(harness->messages.back());
  return 0;
}

}  // namespace

ConvertHarness::ConvertHarness(std::initializer_list<LoadedEngine::File> files) : engine(files) {
  engine.OutputToScreen(reinterpret_cast<intptr_t>(this), Collect);
}

// run.log is passed only when options.log is set; otherwise the log path is null. No holdings file
// is given.
int32_t ConvertHarness::Convert(std::string_view input, const Options& options) {
  WriteBytes(Path("in.mrc"), input);
  const std::string log = Path("run.log");
  return ConvertPaths(options.type, Path("in.mrc").c_str(), Path("out.txt").c_str(),
                      options.log ? log.c_str() : nullptr, options.intervening, options.flags, options.charset,
                      nullptr, options.cancel);
}

// The run's result code is dropped. The harness and its engine copy go away once messages, output
// and log are copied out.
RunResult ConvertAndCollect(std::string_view input, const ConvertHarness::Options& options,
                            std::initializer_list<LoadedEngine::File> files) {
  ConvertHarness h(files);
  h.Convert(input, options);
  return {h.messages, h.Output(), h.Log()};
}

int32_t ConvertHarness::ConvertWithHoldings(std::string_view input, std::string_view holdings,
                                            const Options& options) {
  WriteBytes(Path("in.mrc"), input);
  WriteBytes(Path("hold.mrc"), holdings);
  const std::string log = Path("run.log");
  return ConvertPaths(options.type, Path("in.mrc").c_str(), Path("out.txt").c_str(),
                      options.log ? log.c_str() : nullptr, options.intervening, options.flags, options.charset,
                      Path("hold.mrc").c_str(), options.cancel);
}

// Clearing first makes messages hold only this run's texts, even when one harness runs several
// times.
int32_t ConvertHarness::ConvertPaths(int32_t type, const char* input, const char* output, const char* log,
                                     const char* intervening, uint32_t flags, uint32_t charset,
                                     const char* holdings, const volatile int32_t* cancel) {
  messages.clear();
  ConvertOptions options = ConvertRequest(type, input, output, log, intervening, flags, charset);
  options.holdingsPath = holdings;
  options.cancel = cancel;
  return engine.ConvertEx(&options);
}

std::vector<std::string> DefaultSetupMessages(const std::string& formatName) {
  return {"Using default holdings fields for type " + formatName + "\r\n",
          "Using default biblio fields for type " + formatName + "\r\n"};
}

std::string UnderwayMessage() { return "Conversion underway. Please wait\r\n"; }

std::string EndMessage(bool complete, long processed, long output) {
  return std::string(complete ? "Conversion complete" : "Conversion interrupted") + " : records processed " +
         std::to_string(processed) + " records output " + std::to_string(output) + "\r\n";
}

std::string CountsMessage(int errors, int warnings) {
  return "Errors " + std::to_string(errors) + " Warnings " + std::to_string(warnings) + "\r\n";
}

// With an empty middle this gives five lines: two setup lines, then underway, end and counts.
std::vector<std::string> RunMessages(const std::vector<std::string>& middle, bool complete, long processed,
                                     long output, int errors, int warnings) {
  std::vector<std::string> all = DefaultSetupMessages();
  all.push_back(UnderwayMessage());
  all.insert(all.end(), middle.begin(), middle.end());
  all.push_back(EndMessage(complete, processed, output));
  all.push_back(CountsMessage(errors, warnings));
  return all;
}

// A CR already before an LF is kept and gets another, so "a\r\n" becomes "a\r\r\n". The reserve
// only guesses one line ending per eight characters.
std::string OnDisk(std::string_view text) {
  std::string disk;
  disk.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') disk.push_back('\r');
    disk.push_back(c);
  }
  return disk;
}

// "a\r\n\r\nb" gives "a", "", "b". A text ending in CR LF gives no trailing empty line, and empty
// input gives no lines.
std::vector<std::string> DiskLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string_view::npos; start = end + 2)
    lines.emplace_back(bytes.substr(start, end - start));
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

// An empty issn or title leaves its field out, while the 001 is always written.
std::string BibRecord(std::string_view control, std::string_view issn, std::string_view title) {
  std::vector<Field> fields{Control("001", control)};
  if (!issn.empty()) fields.push_back(Data("022", ' ', ' ', {{'a', std::string(issn)}}));
  if (!title.empty()) fields.push_back(Data("245", '1', '0', {{'a', std::string(title)}}));
  return BuildRecord(fields);
}

std::string HoldingsRecord(std::string_view control, std::string_view link) {
  return BuildRecord({Control("001", control), Control("004", link),
                      Data("852", ' ', ' ', {{'a', "DLC"}, {'h', "QH1"}}),
                      Data("866", '4', '0', {{'8', "0"}, {'a', "v.1-v.10"}, {'z', "Lacks v.5"}})});
}

// Only the USMARC row's sixth value varies: LinkFlagTable(0) gives "USMARC,22,a,245,anp,0,3,...".
// The first row always has 1 there.
std::string LinkFlagTable(int link) {
  return "OCLC Serials Union List,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\r\n"
         "USMARC,22,a,245,anp," +
         std::to_string(link) + ",3,,852,abhIt,866,a,866,z*,0,,0,,\r\n";
}

// Codes up to 20 are errors and codes above are warnings: code 14 gives "Record 2 invalid : error
// 14", and code 25 gives "Record 2 : warning 25". At most 80 record bytes are quoted, followed by
// a blank line.
std::string LogReport(int recordNumber, int code, std::string_view record) {
  std::string line = code <= 20 ? "Record " + std::to_string(recordNumber) + " invalid : error " + std::to_string(code)
                                : "Record " + std::to_string(recordNumber) + " : warning " + std::to_string(code);
  return OnDisk(line + "\n" + std::string(record.substr(0, 80)) + "\n\n");
}

}  // namespace zeb::test
