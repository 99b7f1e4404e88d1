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

#include "convert.h"
#include "fuzz_support.h"
#include "state.h"

namespace {

using zeb::fuzz::Check;
using zeb::fuzz::Fail;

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
};

// Runs a conversion of the bytes and checks its messages; answers its summary.
Summary Convert(std::string_view bytes, const std::string& dir) {
  zeb::fuzz::WriteFile(dir + "in.mrc", bytes);
  zeb::fuzz::ClearMessages();
  Check(zeb::RunConvert(1, (dir + "in.mrc").c_str(), (dir + "out.txt").c_str(), (dir + "run.log").c_str(), "0") == 1,
        "Convert answers other than 1");
  const std::vector<std::string>& m = zeb::fuzz::Messages();
  Check(m.size() >= 5, "a run hands out too few messages");
  Check(m[0] == "Using default holdings fields for type USMARC\r\n" &&
            m[1] == "Using default biblio fields for type USMARC\r\n" &&
            m[2] == "Conversion underway. Please wait\r\n",
        "a run does not begin with its setup and underway messages");
  Summary s;
  char word[16] = {};
  int used = 0;
  Check(std::sscanf(m[m.size() - 2].c_str(), "Conversion %15s : records processed %ld records output %ld\r\n%n", word,
                    &s.processed, &s.output, &used) == 3 &&
            static_cast<size_t>(used) == m[m.size() - 2].size(),
        "a run's end message is malformed");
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
    const size_t eol = body.find("\r\n", pos);
    Check(eol != std::string_view::npos, "the log holds something that is no report");
    const std::string header(body.substr(pos, eol + 2 - pos));
    int number = 0;
    int code = 0;
    if (std::sscanf(header.c_str(), "Record %d", &number) != 1 ||
        (std::sscanf(header.c_str(), "Record %*d invalid : error %d", &code) != 1 &&
         std::sscanf(header.c_str(), "Record %*d : warning %d", &code) != 1))
      Fail("the log holds something that is no report");
    Check(code == 1 || code == 6 || code == 8 || code == 11 || code == 13 || code == 22 || code == 29,
          "the log reports an unknown problem code");
    const bool error = code <= 20;
    Check(header == "Record " + std::to_string(number) + (error ? " invalid : error " : " : warning ") +
                        std::to_string(code) + "\r\n",
          "a report line is malformed");
    (error ? errors : warnings) += 1;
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zeb::fuzz::LoadEngineOnce();
  const std::string& dir = zeb::engine().engineDirectory;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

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
  if (s.complete) return 0;
  const Summary good = Convert(kGoodFile, dir);
  Check(good.complete && good.processed == 2 && good.output == 1 && good.errors == 0 && good.warnings == 0,
        "a good file after this one is not converted whole");
  Check(zeb::fuzz::ReadFile(dir + "out.txt") == "0028-0836\tNature \tDLC QH1 \r\n\r\n",
        "a good file after this one gives another line");
  return 0;
}
