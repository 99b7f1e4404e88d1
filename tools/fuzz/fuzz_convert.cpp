// Fuzz target: one whole conversion run on an input file of any bytes.
//
// The input is the MARC file, converted with the built-in USMARC format, no
// holdout.cfg, no intervening characters, and a log file, once as it stops
// at a damaged record and once going on past damaged records; all files lie
// in a scratch folder on a memory file system. What is checked beyond the
// sanitizers:
// - the run hands out its messages in their order: the two setup messages,
//   the underway message, at most the halt and non-numerics messages, the
//   end message and the counts;
// - the records are framed as their length fields say, read here on their
//   own: every complete record reaches the analysis, and the run ends
//   complete, or interrupted by a non-digit in a length field (with that
//   message), by a record cut short, or by a halt that says so; going on,
//   a record whose length is not five digits or does not end on its first
//   record terminator is damaged, reaches to that terminator (or the end),
//   is reported with its byte offset and skipped, and the run ends complete
//   unless it halts, saying how many it skipped;
// - the output file holds whole lines only;
// - the log holds the record reports, each naming a record that was read
//   and quoting its start as it was read, the non-numerics message, and the
//   end messages, and nothing else; its reports add up to the counts;
// - nothing of an interrupted run lingers: a good file converted next gives
//   its one line.
#include <cstddef>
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
using zeb::fuzz::ClosingMessages;
using zeb::fuzz::Convert;
using zeb::fuzz::IsHaltMessage;
using zeb::fuzz::kFollowHint;
using zeb::fuzz::OnDisk;
using zeb::fuzz::Summary;

// How the length fields of the input frame its records.
struct Framing {
  long records = 0;   // records numbered: complete ones, and damaged ones when going on
  long analysed = 0;  // complete records, which reach the analysis
  long damaged = 0;
  enum class End { kInputEnd, kNonDigit, kShortRecord } end = End::kInputEnd;
  std::string nonDigitMessage;
  std::string text;                 // the input as read in text mode
  std::vector<size_t> byteOffsets;  // of each character of text in the input, and of its end
  struct Extent {
    size_t at;
    size_t length;
    bool damaged;
  };
  std::vector<Extent> extents;  // of each numbered record in text

  // Record n (from 1) as the run holds it.
  std::string_view Record(long n) const {
    const Extent& e = extents[static_cast<size_t>(n - 1)];
    return std::string_view(text).substr(e.at, e.length);
  }
  bool Damaged(long n) const { return extents[static_cast<size_t>(n - 1)].damaged; }
  size_t ByteOffset(long n) const { return byteOffsets[extents[static_cast<size_t>(n - 1)].at]; }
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

Framing Frame(std::string_view bytes, bool recover) {
  Framing framing;
  framing.text = zeb::fuzz::TextModeRead(bytes);
  // Where each character was read from: a CR LF pair is one line feed.
  for (size_t i = 0; i < bytes.size() && framing.byteOffsets.size() < framing.text.size(); ++i) {
    framing.byteOffsets.push_back(i);
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  framing.byteOffsets.push_back(bytes.size());
  const auto add = [&](size_t at, size_t length, bool damaged) {
    ++framing.records;
    (damaged ? framing.damaged : framing.analysed) += 1;
    framing.extents.push_back({at, length, damaged});
  };
  for (size_t at = 0; at < framing.text.size();) {
    const std::string_view rest = std::string_view(framing.text).substr(at);
    const size_t terminator = rest.find('\x1d');
    if (rest.size() < 5 && (!recover || terminator == std::string_view::npos)) break;
    long length = 0;
    bool digits = rest.size() >= 5;
    for (size_t i = 0; digits && i < 5; ++i) {
      digits = rest[i] >= '0' && rest[i] <= '9';
      length = length * 10 + (rest[i] - '0');
    }
    if (recover) {
      if (digits && length > 5 && terminator == static_cast<size_t>(length - 1)) {
        add(at, static_cast<size_t>(length), false);
        at += static_cast<size_t>(length);
      } else {
        const size_t extent = terminator == std::string_view::npos ? rest.size() : terminator + 1;
        add(at, extent, true);
        at += extent;
      }
      continue;
    }
    if (!digits) {
      framing.end = Framing::End::kNonDigit;
      framing.nonDigitMessage = NonDigitMessage(rest.substr(0, 5));
      return framing;
    }
    if (length <= 5) break;
    if (rest.size() < static_cast<size_t>(length)) {
      framing.end = Framing::End::kShortRecord;
      break;
    }
    add(at, static_cast<size_t>(length), false);
    at += static_cast<size_t>(length);
  }
  return framing;
}

// The log holds the record reports, each naming a record by its number and
// quoting it as it was read (nothing when it was cut short), the non-digit
// message where there is one, and the end messages; the reports add up to
// the counts.
void CheckLog(const std::string& log, const Framing& framing, const Summary& s, bool nonDigitEmitted, bool recover) {
  const std::vector<std::string>& m = zeb::fuzz::Messages();
  std::string end;
  for (size_t i = m.size() - ClosingMessages(recover); i < m.size(); ++i) end += m[i];
  end = OnDisk(end);
  Check(log.ends_with(end), "the log does not end with the end messages");
  const std::string_view body = std::string_view(log).substr(0, log.size() - end.size());
  const std::string nonDigit = nonDigitEmitted ? OnDisk(framing.nonDigitMessage) : std::string();
  bool nonDigitSeen = false;
  int errors = 0;
  int warnings = 0;
  long damaged = 0;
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
    Check(code == 1 || code == 6 || code == 8 || code == 11 || code == 13 || code == 22 || code == 29 ||
              (recover && code == zeb::fuzz::kDamagedCode),
          "the log reports an unknown problem code");
    Check(code != zeb::fuzz::kDamagedCode ||
              (number >= 1 && number <= framing.records && report.offset == framing.ByteOffset(number)),
          "a damaged record is reported at another place");
    const std::string& header = report.line;
    (code <= 20 ? errors : warnings) += 1;
    std::string_view quoted;
    if (code == 14) {
      Check(number >= 1 && number <= framing.records && framing.Damaged(number),
            "a record that is not damaged is reported as such");
      ++damaged;
      quoted = framing.Record(number).substr(0, 80);
      quoted = quoted.substr(0, quoted.find('\0'));
    } else if (code == 13) {
      Check(number == framing.records + 1 && framing.end == Framing::End::kShortRecord,
            "a record that was not cut short is reported as such");
    } else {
      Check(number >= 1 && number <= framing.records && !framing.Damaged(number),
            "a report names a record that was not read");
      quoted = framing.Record(number).substr(0, 80);
      quoted = quoted.substr(0, quoted.find('\0'));
    }
    const std::string expected = header + OnDisk(quoted) + "\r\n\r\n";
    Check(body.substr(pos).starts_with(expected), "a report quotes another record");
    pos += expected.size();
  }
  Check(nonDigitSeen == nonDigitEmitted, "the non-digit message is missing from the log");
  Check(errors == s.errors && warnings == s.warnings, "the log's reports do not add up to the counts");
  Check(damaged == (recover ? s.skipped : 0), "the damaged records reported are not those counted");
}

}  // namespace

namespace {

// One conversion of the bytes, stopping at a damaged record or going on.
void ConvertAndCheck(std::string_view bytes, const std::string& dir, bool recover) {
  const Summary s = Convert(bytes, dir, recover);
  const Framing framing = Frame(bytes, recover);
  const std::vector<std::string>& m = zeb::fuzz::Messages();
  std::vector<std::string> middle(m.begin() + 3, m.end() - static_cast<std::ptrdiff_t>(ClosingMessages(recover)));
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
  CheckLog(zeb::fuzz::ReadFile(dir + "run.log"), framing, s, halts == 0 && framing.end == Framing::End::kNonDigit,
           recover);
  if (halts == 0) {
    Check(s.processed == framing.analysed, "a complete record did not reach the analysis");
    Check(s.complete == (framing.end == Framing::End::kInputEnd), "a run ends the wrong way");
    Check(!recover || s.skipped == framing.damaged, "a damaged record was not skipped");
  } else {
    Check(s.processed <= framing.analysed && !s.complete, "a halted run ends the wrong way");
  }

  zeb::fuzz::CheckOtherCharsets(bytes, dir, recover, s);
  // A run that stopped early is where something of it could linger.
  if (!s.complete) zeb::fuzz::CheckGoodFileAfter(dir, recover);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zeb::fuzz::LoadEngineOnce();
  const std::string& dir = zeb::engine().engineDirectory;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // XML takes a road of its own from the reading on: fuzz_marcxml's.
  if (zeb::LooksLikeXml(bytes)) return 0;
  ConvertAndCheck(bytes, dir, false);
  ConvertAndCheck(bytes, dir, true);
  return 0;
}
