// Fuzz target: one whole conversion run on an input file of any bytes.
//
// The input is the MARC file, converted with the built-in USMARC format, no
// holdout.cfg, no intervening characters, and a log file, once as it stops
// at a damaged record and once going on past damaged records; all files lie
// in a scratch folder on a memory file system. Going on past damage, only
// what holds for any bytes is checked here (see GoOnAndCheck): what the run
// keeps of intact records among damaged ones is fuzz_damage's property,
// checked without a model of the reader's rules. What is checked beyond the
// sanitizers, stopping at damage:
// - the run hands out its messages in their order: the two setup messages,
//   the underway message, at most the halt and non-numerics messages, the
//   end message and the counts;
// - the records are framed as their length fields say, read here on their
//   own: every complete record reaches the analysis, and the run ends
//   complete, or interrupted by a non-digit in a length field (with that
//   message), by a record cut short, or by a halt that says so; a Ctrl-Z
//   where the reading ended, with more than blanks and line ends after it,
//   is said, and the run ends interrupted;
// - the output file holds whole lines only;
// - the log holds the record reports, each naming a record that was read
//   and quoting its start as it was read, the non-numerics and Ctrl-Z
//   messages, the reason of a halt, and the end messages, and nothing
//   else; its reports add up to the counts;
// - nothing of an interrupted run lingers: a good file converted next gives
//   its one line;
// - split into two files, its records with a 004 (in reverse order) and the
//   others, the input gives through a run with a holdings file the output
//   and counts of the same records in one file, each record with a 001
//   preceded by the holdings whose 004 has its text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "holdings_join.h"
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
  std::string ctrlZMessage;         // a Ctrl-Z where the reading ended left input unread
  std::string text;                 // the input as read in text mode
  std::vector<size_t> byteOffsets;  // of each character of text in the input, and of its end
  struct Extent {
    size_t at;
    size_t length;
    bool damaged;
    std::string repaired;  // a record whose lengths counted characters, as they count bytes
  };
  std::vector<Extent> extents;  // of each numbered record in text
  std::vector<std::string> notes;  // the log's notes of bytes passed over, in order
  std::vector<long> repairs;       // the numbers of the repaired records, in order

  // Record n (from 1) as the run holds it.
  std::string_view Record(long n) const {
    const Extent& e = extents[static_cast<size_t>(n - 1)];
    if (!e.repaired.empty()) return e.repaired;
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

bool Digits(std::string_view chars) {
  return std::all_of(chars.begin(), chars.end(), [](char c) { return c >= '0' && c <= '9'; });
}

long Number(std::string_view digits) {
  long value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1a'; }

// The characters read from the bytes, a CR LF pair as one line feed, and
// where each was read from; the first Ctrl-Z ends them unless `throughCtrlZ`.
void Read(std::string_view bytes, bool throughCtrlZ, Framing& framing) {
  size_t i = 0;
  for (; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1a' && !throughCtrlZ) break;
    framing.byteOffsets.push_back(i);
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    framing.text.push_back(bytes[i]);
  }
  framing.byteOffsets.push_back(i);
}

// The records of a run that stops at damage, framed as their length fields
// say.
Framing Frame(std::string_view bytes) {
  Framing framing;
  Read(bytes, false, framing);
  const auto add = [&](size_t at, size_t length) {
    ++framing.records;
    ++framing.analysed;
    framing.extents.push_back({at, length, false, {}});
  };
  size_t at = 0;  // where the reading ends
  for (;;) {
    const std::string_view rest = std::string_view(framing.text).substr(at);
    if (rest.size() < 5) {
      at = framing.text.size();
      break;
    }
    if (!Digits(rest.substr(0, 5))) {
      framing.end = Framing::End::kNonDigit;
      framing.nonDigitMessage = NonDigitMessage(rest.substr(0, 5));
      return framing;
    }
    const auto length = static_cast<size_t>(Number(rest.substr(0, 5)));
    if (length <= 5) {
      at += 5;
      break;
    }
    if (rest.size() < length) {
      framing.end = Framing::End::kShortRecord;
      at = framing.text.size();
      break;
    }
    add(at, length);
    at += length;
  }
  // Ended at a Ctrl-Z with more than blanks and line ends after it.
  const size_t ctrlZ = bytes.find('\x1a');
  if (ctrlZ != std::string_view::npos && at == framing.text.size()) {
    const std::string_view after = bytes.substr(ctrlZ + 1);
    if (!std::all_of(after.begin(), after.end(), Blank))
      framing.ctrlZMessage = "Error 1 : Input ends at a Ctrl-Z at byte " + std::to_string(ctrlZ) + "; " +
                             std::to_string(after.size()) + " bytes after it not read\r\n";
  }
  return framing;
}

// The log holds the record reports, each naming a record by its number and
// quoting it as it was read (nothing when it was cut short), the non-digit
// and Ctrl-Z messages where there are, the notes of bytes passed over in
// their order, the reason of a halt, and the end messages; the reports add
// up to the counts.
void CheckLog(const std::string& log, const Framing& framing, const Summary& s, bool nonDigitEmitted,
              bool ctrlZSaid, const std::string& haltReason, bool recover) {
  const std::vector<std::string>& m = zeb::fuzz::Messages();
  std::string end;
  for (size_t i = m.size() - ClosingMessages(recover); i < m.size(); ++i) end += m[i];
  end = OnDisk(end);
  Check(log.ends_with(end), "the log does not end with the end messages");
  std::string_view body = std::string_view(log).substr(0, log.size() - end.size());
  if (!haltReason.empty()) {
    Check(body.ends_with(haltReason), "the log lacks the reason of the halt");
    body.remove_suffix(haltReason.size());
  }
  const std::string nonDigit = nonDigitEmitted ? OnDisk(framing.nonDigitMessage) : std::string();
  const std::string ctrlZ = ctrlZSaid ? OnDisk(framing.ctrlZMessage) : std::string();
  bool nonDigitSeen = false;
  bool ctrlZSeen = false;
  size_t notes = 0;
  size_t repairs = 0;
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
    if (!ctrlZSeen && !ctrlZ.empty() && body.substr(pos).starts_with(ctrlZ)) {
      ctrlZSeen = true;
      ++errors;
      pos += ctrlZ.size();
      continue;
    }
    if (body.substr(pos).starts_with("Skipped ")) {
      Check(notes < framing.notes.size() && body.substr(pos).starts_with(framing.notes[notes]),
            "the log notes other bytes passed over");
      pos += framing.notes[notes++].size();
      continue;
    }
    if (repairs < framing.repairs.size()) {
      const long number = framing.repairs[repairs];
      std::string_view quoted = framing.Record(number).substr(0, 80);
      quoted = quoted.substr(0, quoted.find('\0'));
      const std::string line = "Record " + std::to_string(number) + " repaired : lengths counted in characters, at byte " +
                               std::to_string(framing.ByteOffset(number)) + "\r\n" + OnDisk(quoted) + "\r\n\r\n";
      if (body.substr(pos).starts_with(line)) {
        ++repairs;
        pos += line.size();
        continue;
      }
    }
    const zeb::fuzz::ReportLine report = zeb::fuzz::ReadReportLine(body.substr(pos));
    const int number = report.number;
    const int code = report.code;
    Check(code == 1 || code == 6 || code == 8 || code == 11 || code == 13 || code == 19 || code == 22 ||
              code == 23 || code == 29 ||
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
  Check(ctrlZSeen == ctrlZSaid, "the Ctrl-Z message is missing from the log");
  // A halt stops the reading before the bytes it did not reach are noted.
  Check(notes == framing.notes.size() || !haltReason.empty(), "bytes passed over are not noted");
  Check(repairs == framing.repairs.size() || !haltReason.empty(), "a repaired record is not logged as such");
  Check(errors == s.errors && warnings == s.warnings, "the log's reports do not add up to the counts");
  Check(damaged == (recover ? s.skipped : 0), "the damaged records reported are not those counted");
}

}  // namespace

namespace {

// One conversion of the bytes, stopping at a damaged record or going on.
void ConvertAndCheck(std::string_view bytes, const std::string& dir, bool recover) {
  const Summary s = Convert(bytes, dir, recover);
  const Framing framing = Frame(bytes);
  const std::vector<std::string>& m = zeb::fuzz::Messages();
  std::vector<std::string> middle(m.begin() + 3, m.end() - static_cast<std::ptrdiff_t>(ClosingMessages(recover)));
  // A file whose holdings seem to follow their own record may earn the hint,
  // once, just before the closing messages.
  if (!middle.empty() && middle.back() == kFollowHint) middle.pop_back();
  for (const std::string& message : middle) Check(message != kFollowHint, "the hint is out of place or repeated");
  size_t halts = 0;
  std::string haltReason;
  for (const std::string& message : middle) {
    if (!IsHaltMessage(message)) continue;
    ++halts;
    for (char c : message)
      if (c != '\r') haltReason += c;
    haltReason = OnDisk(haltReason + "\n");
  }
  Check(halts <= 1, "a run halts more than once");
  const bool ctrlZSaid = halts == 0 && !framing.ctrlZMessage.empty();
  if (framing.end == Framing::End::kNonDigit && halts == 0) {
    Check(!middle.empty() && middle.back() == framing.nonDigitMessage, "a non-digit length lacks its message");
    Check(middle.size() == 1, "a run hands out an unexpected message");
  } else {
    Check(middle.size() == halts + (ctrlZSaid ? 1 : 0), "a run hands out an unexpected message");
    Check(!ctrlZSaid || middle.back() == framing.ctrlZMessage, "a Ctrl-Z that left input unread is not said");
  }
  CheckLog(zeb::fuzz::ReadFile(dir + "run.log"), framing, s, halts == 0 && framing.end == Framing::End::kNonDigit,
           ctrlZSaid, haltReason, recover);
  if (halts == 0) {
    Check(s.processed == framing.analysed, "a complete record did not reach the analysis");
    Check(s.complete == (framing.end == Framing::End::kInputEnd && !ctrlZSaid), "a run ends the wrong way");
    Check(!recover || s.skipped == framing.damaged, "a damaged record was not skipped");
  } else {
    Check(s.processed <= framing.analysed && !s.complete, "a halted run ends the wrong way");
  }

  zeb::fuzz::CheckOtherCharsets(bytes, dir, recover, s);
  // A run that stopped early is where something of it could linger.
  if (!s.complete) zeb::fuzz::CheckGoodFileAfter(dir, recover);
}

}  // namespace

namespace {

// The input's records in two files, joined back by the run.
void TwoFilesAndCheck(std::string_view bytes, const std::string& dir) {
  const Framing framing = Frame(bytes);
  if (framing.end != Framing::End::kInputEnd) return;
  std::vector<std::string_view> others;
  std::vector<std::string_view> holdings;
  for (long n = 1; n <= framing.records; ++n) {
    const std::string_view record = framing.Record(n);
    (zeb::HoldingsKey(record) ? holdings : others).push_back(record);
  }
  // The holdings file's order is its own: here the input's, reversed.
  std::reverse(holdings.begin(), holdings.end());
  std::string bibFile;
  std::string holdingsFile;
  std::string oneFile;
  std::vector<bool> taken(holdings.size(), false);
  for (const std::string_view record : others) {
    bibFile += record;
    if (const std::optional<std::string_view> key = zeb::BibliographicKey(record)) {
      for (size_t i = 0; i < holdings.size(); ++i) {
        if (taken[i] || zeb::HoldingsKey(holdings[i]) != key) continue;
        taken[i] = true;
        oneFile += holdings[i];
      }
    }
    oneFile += record;
  }
  for (const std::string_view record : holdings) holdingsFile += record;
  const auto halted = [] {
    for (const std::string& message : zeb::fuzz::Messages())
      if (IsHaltMessage(message)) return true;
    return false;
  };
  const Summary one = Convert(oneFile, dir);
  const std::string oneOutput = zeb::fuzz::ReadFile(dir + "out.txt");
  const bool oneHalted = halted();
  const Summary two = zeb::fuzz::ConvertWithHoldings(bibFile, holdingsFile, dir);
  if (oneHalted || halted()) return;
  Check(zeb::fuzz::ReadFile(dir + "out.txt") == oneOutput, "two files give other output than one");
  Check(two.processed == one.processed && two.output == one.output && two.complete == one.complete,
        "two files give other counts than one");
}

}  // namespace

namespace {

// Going on past damage: what becomes of damaged records among intact ones
// is fuzz_damage's to check, by what the file held rather than by the
// reader's rules. Here any bytes at all: the run ends complete unless it
// halts, its damaged records are reported as counted, and nothing of it
// lingers.
void GoOnAndCheck(std::string_view bytes, const std::string& dir) {
  const Summary s = Convert(bytes, dir, true);
  bool halted = false;
  for (const std::string& message : zeb::fuzz::Messages()) halted = halted || IsHaltMessage(message);
  Check(s.complete || halted, "a run going on past damage ends interrupted without a halt");
  const std::string log = zeb::fuzz::ReadFile(dir + "run.log");
  long damaged = 0;
  for (size_t at = log.find(" invalid : error 14 at byte "); at != std::string::npos;
       at = log.find(" invalid : error 14 at byte ", at + 1))
    ++damaged;
  Check(damaged == s.skipped, "the damaged records reported are not those counted");
  zeb::fuzz::CheckOtherCharsets(bytes, dir, true, s);
  if (!s.complete) zeb::fuzz::CheckGoodFileAfter(dir, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zeb::fuzz::LoadEngineOnce();
  const std::string& dir = zeb::engine().engineDirectory;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // XML takes a road of its own from the reading on: fuzz_marcxml's.
  if (zeb::LooksLikeXml(bytes)) return 0;
  ConvertAndCheck(bytes, dir, false);
  GoOnAndCheck(bytes, dir);
  TwoFilesAndCheck(bytes, dir);
  return 0;
}
