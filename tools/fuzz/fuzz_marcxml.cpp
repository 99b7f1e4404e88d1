// Fuzz target: one whole conversion run on an XML document of any bytes.
//
// Inputs that do not start as XML are left to fuzz_convert. The document is
// converted with the built-in USMARC format and a log file, as fuzz_convert
// does. What is checked beyond the sanitizers:
// - the run hands out its setup and underway messages, then at most a halt
//   message, at most one message about the document (not well-formed,
//   naming a line and a column; refused, naming a byte; or holding no MARC
//   record, which only a complete run gives), the follow hint at most once,
//   and its end messages: interrupted exactly when the document was not
//   well-formed or refused, or the run halted;
// - the output file holds whole lines only;
// - the log holds record reports of known codes only (no record is ever cut
//   short in XML), each record that could not be an exchange record with
//   one of its reasons, then the document's message where there is one,
//   after which come only the records still pending (error 1), as after
//   any stop that is not a halt; then the end messages; its reports add up
//   to the counts;
// - nothing of an interrupted run lingers: a good file converted next gives
//   its one line.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "marcxml.h"
#include "state.h"

namespace {

using zeb::fuzz::Check;
using zeb::fuzz::Fail;
using zeb::fuzz::OnDisk;

constexpr std::string_view kNotWellFormed = "Error; XML not well-formed at line ";
constexpr std::string_view kRefused = "Error; XML refused at byte ";
constexpr std::string_view kNoRecords = "Error; no MARC records found in the XML document\r\n";

// A message that stops the run for a fault of the document.
bool IsDocumentFault(const std::string& m) {
  unsigned long line = 0;
  unsigned long column = 0;
  unsigned long long byte = 0;
  const bool notWellFormed =
      m.starts_with(kNotWellFormed) &&
      std::sscanf(m.c_str(), "Error; XML not well-formed at line %lu column %lu: ", &line, &column) == 2 &&
      line >= 1 && column >= 1;
  const bool refused =
      m.starts_with(kRefused) && std::sscanf(m.c_str(), "Error; XML refused at byte %llu: ", &byte) == 1;
  return (notWellFormed || refused) && m.ends_with(". Processing terminated\r\n\r\n");
}

// What a record that cannot be an exchange record is reported with.
bool IsKnownReason(std::string_view quoted) {
  for (std::string_view reason : {"no leader", "leader of ", "tag \"", "subfield without a code", "subfield code \"",
                                  "indicator \"", "field ", "record longer than 99999 bytes"})
    if (quoted.starts_with(reason)) return true;
  return false;
}

// Checks the reports from the start of `body` to its end; only records
// still pending when `pendingOnly`. Counts them into errors and warnings.
void CheckReports(std::string_view body, bool pendingOnly, int& errors, int& warnings) {
  for (size_t pos = 0; pos < body.size();) {
    const zeb::fuzz::ReportLine report = zeb::fuzz::ReadReportLine(body.substr(pos));
    const int code = report.code;
    Check(code == 1 || code == 6 || code == 8 || code == 11 || code == 17 || code == 22 || code == 29,
          "the log reports a problem code that XML cannot give");
    Check(!pendingOnly || code == 1, "after the document's message the log reports more than pending records");
    Check(report.number >= 1, "a report names no record");
    (code <= 20 ? errors : warnings) += 1;
    // The quoted text runs to the empty line that ends the report.
    const size_t quoted = pos + report.line.size();
    const size_t next = body.find("\r\n\r\n", quoted);
    Check(next != std::string_view::npos, "a report does not end with an empty line");
    if (code == 17) Check(IsKnownReason(body.substr(quoted)), "a record is skipped for no known reason");
    pos = next + 4;
  }
}

void CheckLog(const std::string& log, const zeb::fuzz::Summary& s, const std::string& document) {
  const std::vector<std::string>& m = zeb::fuzz::Messages();
  const std::string end = OnDisk(m[m.size() - 2] + m.back());
  Check(log.ends_with(end), "the log does not end with the end messages");
  std::string_view body = std::string_view(log).substr(0, log.size() - end.size());
  int errors = 0;
  int warnings = 0;
  std::string_view after;
  if (!document.empty()) {
    const std::string message = OnDisk(document);
    const size_t at = body.rfind(message);
    Check(at != std::string_view::npos, "the document's message is not in the log");
    after = body.substr(at + message.size());
    body = body.substr(0, at);
    ++errors;
  }
  CheckReports(body, false, errors, warnings);
  CheckReports(after, true, errors, warnings);
  Check(errors == s.errors && warnings == s.warnings, "the log's reports do not add up to the counts");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!zeb::LooksLikeXml(bytes)) return 0;
  zeb::fuzz::LoadEngineOnce();
  const std::string& dir = zeb::engine().engineDirectory;

  const zeb::fuzz::Summary s = zeb::fuzz::Convert(bytes, dir);
  const std::vector<std::string>& m = zeb::fuzz::Messages();
  std::vector<std::string> middle(m.begin() + 3, m.end() - 2);
  if (!middle.empty() && middle.back() == zeb::fuzz::kFollowHint) middle.pop_back();
  size_t halts = 0;
  std::string fault;
  bool noRecords = false;
  for (const std::string& message : middle) {
    if (zeb::fuzz::IsHaltMessage(message)) {
      ++halts;
    } else if (IsDocumentFault(message) && fault.empty() && !noRecords) {
      fault = message;
    } else if (message == kNoRecords && fault.empty() && !noRecords) {
      noRecords = true;
    } else {
      Fail("a run hands out an unexpected message");
    }
  }
  Check(halts <= 1, "a run halts more than once");
  Check(halts == 0 || fault.empty(), "a halted run goes on to find the document's fault");
  Check(s.complete == (halts == 0 && fault.empty()), "a run ends the wrong way");
  Check(!noRecords || (s.complete && s.processed == 0), "a document with records is said to hold none");
  // A complete run that took no record element as MARC says so.
  Check(noRecords || !s.complete || s.processed > 0 || s.errors > 0, "a document without records ends in silence");
  CheckLog(zeb::fuzz::ReadFile(dir + "run.log"), s, noRecords ? std::string(kNoRecords) : fault);

  zeb::fuzz::CheckOtherCharsets(bytes, dir, false, s);
  if (!s.complete) zeb::fuzz::CheckGoodFileAfter(dir);
  return 0;
}
