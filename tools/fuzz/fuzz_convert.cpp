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

#include "convert.h"
#include "fuzz_support.h"
#include "state.h"

namespace {

using zeb::fuzz::Check;
using zeb::fuzz::Fail;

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

bool IsHaltMessage(const std::string& m) {
  return m == "\rOut of storage space in buffer 0. Job halted\r" ||
         m == "\rOut of storage space in buffer 1. Job halted\r" ||
         m == "\rOut of storage space in buffer 2. Job halted\r" ||
         m == "\rOut of storage space for pending records. Job halted\r" || m == "\rOut of memory. Job halted\r";
}

std::string OnDisk(std::string_view text) {
  std::string disk;
  for (char c : text) {
    if (c == '\n') disk.push_back('\r');
    disk.push_back(c);
  }
  return disk;
}

struct Summary {
  bool complete = false;
  long processed = 0;
  long output = 0;
  int errors = 0;
  int warnings = 0;
  long skipped = -1;  // damaged records skipped, when going on past them
};

// The messages that close a run: the end message, the damaged records
// skipped when going on past them, and the counts.
size_t ClosingMessages(bool recover) { return recover ? 3 : 2; }

// Runs a conversion of the bytes and checks its messages; answers its summary.
Summary Convert(std::string_view bytes, const std::string& dir, bool recover) {
  zeb::fuzz::WriteFile(dir + "in.mrc", bytes);
  zeb::fuzz::ClearMessages();
  Check(zeb::RunConvert(1 | (recover ? ZEB_CONVERT_RECOVER : 0), (dir + "in.mrc").c_str(), (dir + "out.txt").c_str(),
                        (dir + "run.log").c_str(), "0") == 1,
        "Convert answers other than 1");
  const std::vector<std::string>& m = zeb::fuzz::Messages();
  Check(m.size() >= (recover ? 6u : 5u), "a run hands out too few messages");
  Check(m[0] == "Using default holdings fields for type USMARC\r\n" &&
            m[1] == "Using default biblio fields for type USMARC\r\n" &&
            m[2] == "Conversion underway. Please wait\r\n",
        "a run does not begin with its setup and underway messages");
  Summary s;
  char word[16] = {};
  int used = 0;
  const std::string& endMessage = m[m.size() - ClosingMessages(recover)];
  Check(std::sscanf(endMessage.c_str(), "Conversion %15s : records processed %ld records output %ld\r\n%n", word,
                    &s.processed, &s.output, &used) == 3 &&
            static_cast<size_t>(used) == endMessage.size(),
        "a run's end message is malformed");
  if (recover) {
    const std::string& skipped = m[m.size() - 2];
    Check(std::sscanf(skipped.c_str(), "Damaged records skipped %ld\r\n%n", &s.skipped, &used) == 1 &&
              static_cast<size_t>(used) == skipped.size(),
          "a run's count of damaged records is malformed");
  }
  Check(std::string_view(word) == "complete" || std::string_view(word) == "interrupted", "a run ends neither way");
  s.complete = std::string_view(word) == "complete";
  Check(std::sscanf(m.back().c_str(), "Errors %d Warnings %d\r\n%n", &s.errors, &s.warnings, &used) == 2 &&
            static_cast<size_t>(used) == m.back().size(),
        "a run's counts message is malformed");
  Check(s.output <= s.processed && s.errors >= 0 && s.warnings >= 0, "a run's counts do not add up");

  const std::string output = zeb::fuzz::ReadFile(dir + "out.txt");
  Check(output.empty() || output.ends_with("\r\n\r\n"), "the output ends inside a line");
  Check(output.empty() || s.output > 0, "output was written for no group");
  return s;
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
    const size_t eol = body.find("\r\n", pos);
    Check(eol != std::string_view::npos, "the log holds something that is no report");
    const std::string header(body.substr(pos, eol + 2 - pos));
    int number = 0;
    int code = 0;
    if (std::sscanf(header.c_str(), "Record %d", &number) != 1 ||
        (std::sscanf(header.c_str(), "Record %*d invalid : error %d", &code) != 1 &&
         std::sscanf(header.c_str(), "Record %*d : warning %d", &code) != 1))
      Fail("the log holds something that is no report");
    Check(code == 1 || code == 6 || code == 8 || code == 11 || code == 13 || code == 22 || code == 29 ||
              (recover && code == 14),
          "the log reports an unknown problem code");
    const bool error = code <= 20;
    const std::string at =
        code == 14 && number >= 1 && number <= framing.records ? " at byte " + std::to_string(framing.ByteOffset(number))
                                                               : "";
    Check(header == "Record " + std::to_string(number) + (error ? " invalid : error " : " : warning ") +
                        std::to_string(code) + at + "\r\n",
          "a report line is malformed");
    (error ? errors : warnings) += 1;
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

constexpr std::string_view kFollowHint =
    "Holdings records seem to follow their bibliographic records: choose a format whose holdings follow them.\r\n";

// A holdings record and its bibliographic record.
constexpr std::string_view kGoodFile =
    "00090nx  a2200061   4500001000600000004000900006852001300015\x1e"
    "98765\x1e"
    "12345678\x1e  \x1f" "aDLC\x1fhQH1\x1e\x1d"
    "00096nas a2200061   4500001000900000022001400009245001100023\x1e"
    "12345678\x1e  \x1f" "a0028-0836\x1e" "10\x1f" "aNature\x1e\x1d";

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

  // A run that stopped early is where something of it could linger.
  if (s.complete) return;
  const Summary good = Convert(kGoodFile, dir, recover);
  Check(good.complete && good.processed == 2 && good.output == 1 && good.errors == 0 && good.warnings == 0,
        "a good file after this one is not converted whole");
  Check(zeb::fuzz::ReadFile(dir + "out.txt") == "0028-0836\tNature \tDLC QH1 \r\n\r\n",
        "a good file after this one gives another line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zeb::fuzz::LoadEngineOnce();
  const std::string& dir = zeb::engine().engineDirectory;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ConvertAndCheck(bytes, dir, false);
  ConvertAndCheck(bytes, dir, true);
  return 0;
}
