// Fuzz target: one whole conversion run on an input file of any bytes.
//
// The input is the MARC file, converted with the built-in USMARC format, no
// holdout.cfg, no intervening characters, and a log file; all files lie in a
// scratch folder on a memory file system. What is checked beyond the
// sanitizers:
// - the run hands out its messages in their order: the two setup messages,
//   the underway message, at most the halt and non-numerics messages, the
//   end message and the counts;
// - the records are framed as their length fields say, read here on their
//   own: every complete record reaches the analysis, and the run ends
//   complete, or interrupted by a non-digit in a length field (with that
//   message), by a record cut short, or by a halt that says so;
// - the output file holds whole lines only;
// - the log holds the record reports, each naming a record that was read
//   and quoting its start as it was read, the non-numerics message, and the
//   two end messages, and nothing else; its reports add up to the counts;
// - nothing of an interrupted run lingers: a good file converted next gives
//   its one line.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "marcxml.h"
#include "state.h"

namespace {

using zeb::fuzz::Check;
using zeb::fuzz::Convert;
using zeb::fuzz::IsHaltMessage;
using zeb::fuzz::kFollowHint;
using zeb::fuzz::OnDisk;
using zeb::fuzz::Summary;

// How the length fields of the input frame its records.
struct Framing {
  long records = 0;  // complete records read
  enum class End { kInputEnd, kNonDigit, kShortRecord } end = End::kInputEnd;
  std::string nonDigitMessage;
  std::string text;                                 // the input as read in text mode
  std::vector<std::pair<size_t, size_t>> extents;  // of each complete record in text

  // Record n (from 1) as the run holds it.
  std::string_view Record(long n) const {
    const auto [at, length] = extents[static_cast<size_t>(n - 1)];
    return std::string_view(text).substr(at, length);
  }
};

std::string NonDigitMessage(std::string_view field) {
  std::string text = "Error; non-numerics in length:";
  for (size_t i = 0; i < field.size(); ++i) {
    char hex[16];
    std::snprintf(hex, sizeof hex, i == 0 ? "%x" : " %x", static_cast<unsigned>(static_cast<signed char>(field[i])));
    text += hex;
  }
  return text + " Processing terminated\r\n\r\n";
}

Framing Frame(std::string_view bytes) {
  Framing framing;
  framing.text = zeb::fuzz::TextModeRead(bytes);
  for (std::string_view rest = framing.text; rest.size() >= 5;) {
    const std::string_view field = rest.substr(0, 5);
    long length = 0;
    for (char c : field) {
      if (c < '0' || c > '9') {
        framing.end = Framing::End::kNonDigit;
        framing.nonDigitMessage = NonDigitMessage(field);
        return framing;
      }
      length = length * 10 + (c - '0');
    }
    if (length <= 5) break;
    if (rest.size() < static_cast<size_t>(length)) {
      framing.end = Framing::End::kShortRecord;
      break;
    }
    ++framing.records;
    framing.extents.emplace_back(framing.text.size() - rest.size(), static_cast<size_t>(length));
    rest.remove_prefix(static_cast<size_t>(length));
  }
  return framing;
}

// The log holds the record reports, each naming a record by its number and
// quoting it as it was read (nothing when it was cut short), the non-digit
// message where there is one, and the end messages; the reports add up to
// the counts.
void CheckLog(const std::string& log, const Framing& framing, const Summary& s, bool nonDigitEmitted) {
  const std::vector<std::string>& m = zeb::fuzz::Messages();
  const std::string end = OnDisk(m[m.size() - 2] + m.back());
  Check(log.ends_with(end), "the log does not end with the end messages");
  const std::string_view body = std::string_view(log).substr(0, log.size() - end.size());
  const std::string nonDigit = nonDigitEmitted ? OnDisk(framing.nonDigitMessage) : std::string();
  bool nonDigitSeen = false;
  int errors = 0;
  int warnings = 0;
  for (size_t pos = 0; pos < body.size();) {
    if (!nonDigitSeen && !nonDigit.empty() && body.substr(pos).starts_with(nonDigit)) {
      nonDigitSeen = true;
      ++errors;
      pos += nonDigit.size();
      continue;
    }
    const zeb::fuzz::ReportLine report = zeb::fuzz::ReadReportLine(body.substr(pos));
    const int number = report.number;
    const int code = report.code;
    Check(code == 1 || code == 6 || code == 8 || code == 11 || code == 13 || code == 22 || code == 29,
          "the log reports an unknown problem code");
    const std::string& header = report.line;
    (code <= 20 ? errors : warnings) += 1;
    std::string_view quoted;
    if (code == 13) {
      Check(number == framing.records + 1 && framing.end == Framing::End::kShortRecord,
            "a record that was not cut short is reported as such");
    } else {
      Check(number >= 1 && number <= framing.records, "a report names a record that was not read");
      quoted = framing.Record(number).substr(0, 80);
      quoted = quoted.substr(0, quoted.find('\0'));
    }
    const std::string expected = header + OnDisk(quoted) + "\r\n\r\n";
    Check(body.substr(pos).starts_with(expected), "a report quotes another record");
    pos += expected.size();
  }
  Check(nonDigitSeen == nonDigitEmitted, "the non-digit message is missing from the log");
  Check(errors == s.errors && warnings == s.warnings, "the log's reports do not add up to the counts");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zeb::fuzz::LoadEngineOnce();
  const std::string& dir = zeb::engine().engineDirectory;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // XML takes a road of its own from the reading on: fuzz_marcxml's.
  if (zeb::LooksLikeXml(bytes)) return 0;

  const Summary s = Convert(bytes, dir);
  const Framing framing = Frame(bytes);
  const std::vector<std::string>& m = zeb::fuzz::Messages();
  std::vector<std::string> middle(m.begin() + 3, m.end() - 2);
  // A file whose holdings seem to follow their own record may earn the hint,
  // once, just before the closing messages.
  if (!middle.empty() && middle.back() == kFollowHint) middle.pop_back();
  for (const std::string& message : middle) Check(message != kFollowHint, "the hint is out of place or repeated");
  size_t halts = 0;
  for (const std::string& message : middle) halts += IsHaltMessage(message) ? 1 : 0;
  Check(halts <= 1, "a run halts more than once");
  if (framing.end == Framing::End::kNonDigit && halts == 0) {
    Check(!middle.empty() && middle.back() == framing.nonDigitMessage, "a non-digit length lacks its message");
    Check(middle.size() == 1, "a run hands out an unexpected message");
  } else {
    Check(middle.size() == halts, "a run hands out an unexpected message");
  }
  CheckLog(zeb::fuzz::ReadFile(dir + "run.log"), framing, s, halts == 0 && framing.end == Framing::End::kNonDigit);
  if (halts == 0) {
    Check(s.processed == framing.records, "a complete record did not reach the analysis");
    Check(s.complete == (framing.end == Framing::End::kInputEnd), "a run ends the wrong way");
  } else {
    Check(s.processed <= framing.records && !s.complete, "a halted run ends the wrong way");
  }

  // A run that stopped early is where something of it could linger.
  if (!s.complete) zeb::fuzz::CheckGoodFileAfter(dir);
  return 0;
}
