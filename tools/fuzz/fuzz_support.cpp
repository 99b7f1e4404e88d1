/*
 * Runs the engine for the fuzz targets and checks the promises its runs make, aborting through
 * Fail at the first broken one. The engine is loaded once, with Collect registered to copy each
 * message it hands out into one process-wide list that every run clears first. Convert and
 * ConvertWithHoldings write the input into the scratch folder, call RunConvertEx and read the
 * closing messages back into a Summary. CheckOtherCharsets needs that Summary and the out.txt of
 * the run just made, so it must follow Convert in the same folder; the remaining helpers model
 * text-mode files and atoi.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "convert.h"
#include "zebconv_terms.h"
#include "frame.h"
#include "zebconv.h"
#include "messages.h"
#include "charset.h"

namespace zeb::fuzz {

namespace fs = std::filesystem;

namespace {

// A function-local static, so the list exists before the engine's first callback whatever the
// order of static initialisation; Collect fills it and ClearMessages empties it.
std::vector<std::string>& MessageList() {
  static std::vector<std::string> messages;
  return messages;
}

// The callback registered with the engine: it copies each message, ignores its second argument and
// always answers 0.
int32_t Collect(const char* text, intptr_t) {
  MessageList().emplace_back(text);
  return 0;
}

std::string MakeScratchDir() {
  std::error_code error;
  fs::path base = "/dev/shm";
  // The error_code overload keeps a missing /dev/shm from throwing; without a writable one, the
  // system's temporary folder is used.
  if (!fs::is_directory(base, error) || ::access(base.c_str(), W_OK) != 0) base = fs::temp_directory_path();
  std::string pattern = (base / "zeb_fuzz_XXXXXX").string();
  // mkdtemp replaces the six X with a unique suffix, makes the folder and writes the name back
  // into pattern.
  if (!::mkdtemp(pattern.data())) Fail("cannot make a scratch folder");
  // std::atexit takes a plain function pointer, so the lambda cannot capture and reads this static
  // copy instead; ScratchDir calls this once, so one handler is registered.
  static const std::string made = pattern;
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(made, ignored);
  });
  return pattern + "/";
}

}  // namespace

// Made on the first call under the thread-safe initialisation of a local static; later calls
// answer the same folder.
const std::string& ScratchDir() {
  static const std::string dir = MakeScratchDir();
  return dir;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after close, so a failure that only shows when the data is flushed still fails the
  // run.
  if (!out) Fail("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void LoadEngineOnce() {
  // The lambda in this static's initialiser runs on the first call only, so the engine is loaded
  // and Collect registered once per process.
  static const bool loaded = [] {
    LoadEngine(ScratchDir() + "libzebconv.so");
    RegisterCallback(0, Collect);
    return true;
  }();
  (void)loaded;
}

const std::vector<std::string>& Messages() { return MessageList(); }
void ClearMessages() { MessageList().clear(); }

void Fail(std::string_view what) {
  // %.*s is used because a string_view need not end in NUL. The flush comes first because abort
  // need not flush streams, and abort runs no exit handlers, so the scratch folder stays behind.
  std::fprintf(stderr, "\n*** broken promise: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

std::string TextModeRead(std::string_view bytes) {
  // Without a Ctrl-Z, find gives npos and substr keeps everything. Only a CR directly followed by
  // LF is dropped: a\r\nb\rc\x1ad reads as a\nb\rc.
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }
  return text;
}

int AtoiWrapped16(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  // Leading space and tab through CR are skipped, as atoi skips them; then at most one sign is
  // read.
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint16_t value = 0;
  // Digits accumulate modulo 65536, the sign is applied in the same arithmetic, and the bits are
  // then read as int16_t: 65537 gives 1, 40000 gives -25536 and -40000 gives 25536. Text with no
  // digits gives 0.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

// A CR goes before every LF, even one that already follows a CR, so \r\n becomes \r\r\n; this
// undoes TextModeRead only for text without CR.
std::string OnDisk(std::string_view text) {
  std::string disk;
  for (char c : text) {
    if (c == '\n') disk.push_back('\r');
    disk.push_back(c);
  }
  return disk;
}

bool IsHaltMessage(const std::string& m) {
  return m == "\rOut of storage space in buffer 0. Job halted\r" ||
         m == "\rOut of storage space in buffer 1. Job halted\r" ||
         m == "\rOut of storage space in buffer 2. Job halted\r" ||
         m == "\rOut of storage space for pending records. Job halted\r" || m == "\rOut of memory. Job halted\r";
}

namespace {

// Writes the input over in.mrc and clears the message list, so only this run's messages count. It
// then runs one conversion into out.txt and run.log. A holdings path, when given, is set after
// ConvertRequest has built the options.
Summary ConvertFiles(std::string_view bytes, const std::string* holdingsPath, const std::string& dir, bool recover) {
  WriteFile(dir + "in.mrc", bytes);
  ClearMessages();
  const std::string in = dir + "in.mrc";
  const std::string out = dir + "out.txt";
  const std::string log = dir + "run.log";
  ConvertOptions options =
      ConvertRequest(1, in.c_str(), out.c_str(), log.c_str(), "0", recover ? ZEB_CONVERT_RECOVER : 0);
  options.holdingsPath = holdingsPath ? holdingsPath->c_str() : nullptr;
  Check(RunConvertEx(&options) == 1, "ConvertEx answers other than 1");
  const std::vector<std::string>& m = Messages();
  // Three opening messages plus the closing ones: at least 5 messages, or 6 when going on past
  // damage.
  Check(m.size() >= 3 + ClosingMessages(recover), "a run hands out too few messages");
  Check(m[0] == "Using default holdings fields for type USMARC\r\n" &&
            m[1] == "Using default biblio fields for type USMARC\r\n" &&
            m[2] == "Conversion underway. Please wait\r\n",
        "a run does not begin with its setup and underway messages");
  Summary s;
  char word[16] = {};
  int used = 0;
  // The end message is second from last, or third from last when the skipped count stands between
  // it and the counts.
  const std::string& endMessage = m[m.size() - ClosingMessages(recover)];
  // %15s keeps word within its 16 bytes. %n is not counted in the answer and stores how many
  // characters were consumed, so used equal to the message's size proves nothing follows the CR
  // LF.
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

  const std::string output = ReadFile(dir + "out.txt");
  // Every output line closes with CR LF CR LF, so any other ending means a line was cut off.
  Check(output.empty() || output.ends_with("\r\n\r\n"), "the output ends inside a line");
  Check(output.empty() || s.output > 0, "output was written for no group");
  return s;
}

}  // namespace

Summary Convert(std::string_view bytes, const std::string& dir, bool recover) {
  return ConvertFiles(bytes, nullptr, dir, recover);
}

Summary ConvertWithHoldings(std::string_view bytes, std::string_view holdings, const std::string& dir) {
  const std::string path = dir + "hold.mrc";
  WriteFile(path, holdings);
  return ConvertFiles(bytes, &path, dir, false);
}

namespace {

size_t Lines(std::string_view output) {
  size_t lines = 0;
  // Counts non-overlapping CR LF CR LF, resuming four bytes past each: kGoodFileLine gives 1, and
  // CR LF CR LF CR LF also gives 1.
  for (size_t at = output.find("\r\n\r\n"); at != std::string_view::npos; at = output.find("\r\n\r\n", at + 4))
    ++lines;
  return lines;
}

// The message is "<text> <number>\r\n" for one of the texts.
bool IsCount(const std::string& m, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) {
    if (!m.starts_with(text) || !m.ends_with("\r\n")) continue;
    // The number lies between the text and the closing CR LF and must be one or more digits:
    // Damaged records skipped 3 passes, while a sign or a missing number fails.
    const std::string_view number = std::string_view(m).substr(text.size(), m.size() - text.size() - 2);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

void CheckOtherCharsets(std::string_view bytes, const std::string& dir, bool recover, const Summary& asRead) {
  // Both are taken before the loop, because the reruns overwrite out.txt and clear the messages
  // the first run left.
  const size_t asReadLines = Lines(ReadFile(dir + "out.txt"));
  const bool asReadHalted = std::any_of(Messages().begin(), Messages().end(), IsHaltMessage);
  for (const uint32_t charset : {ZEB_CHARSET_UTF8, ZEB_CHARSET_CP1252}) {
    WriteFile(dir + "in.mrc", bytes);
    ClearMessages();
    const std::string in = dir + "in.mrc";
    const std::string out = dir + "out.txt";
    const std::string log = dir + "run.log";
    const ConvertOptions options = ConvertRequest(1, in.c_str(), out.c_str(), log.c_str(), "0",
                                                  recover ? ZEB_CONVERT_RECOVER : 0, charset);
    Check(RunConvertEx(&options) == 1, "ConvertEx answers other than 1");
    const std::vector<std::string>& m = Messages();
    Check(m.size() >= 4 && m[2] == "Conversion underway. Please wait\r\n", "a run does not begin as it should");
    Check(m.back().starts_with("Errors "), "a run does not end with its counts");
    // Between the end message and the counts: only counts of what the run met.
    size_t end = m.size() - 1;
    while (end > 3 && !m[end - 1].starts_with("Conversion ")) --end;
    // The walk stops just after the last message beginning with Conversion. The underway message
    // at index 2 also begins that way, so end must stay above 3 to have found the end message.
    Check(end > 3, "a run has no end message");
    for (size_t i = end; i + 1 < m.size(); ++i)
      Check(IsCount(m[i], {"Damaged records skipped ", "Records marked MARC-8 read as UTF-8 ",
                           "Characters that could not be read ", "Characters not in the code page "}),
            "a run hands out an unexpected closing message");
    // The code-page count must appear after the end message exactly when the run wrote CP1252.
    Check((charset == ZEB_CHARSET_CP1252) ==
              std::any_of(m.begin() + static_cast<std::ptrdiff_t>(end), m.end(),
                          [](const std::string& text) { return text.starts_with("Characters not in the code page "); }),
          "the count of characters not in the code page is missing or out of place");
    const std::string output = ReadFile(out);
    if (charset == ZEB_CHARSET_UTF8) {
      std::string checked;
      Check(charset::CheckUtf8(output, checked) == 0, "UTF-8 output is not UTF-8");
    }
    const bool halted = std::any_of(m.begin(), m.end(), IsHaltMessage);
    // When either run halted, only the checks above apply for this setting.
    if (halted || asReadHalted) continue;
    long processed = -1;
    long written = -1;
    Check(std::sscanf(m[end - 1].c_str(), "Conversion %*s : records processed %ld records output %ld", &processed,
                      &written) == 2,
          "a run's end message is malformed");
    Check(processed == asRead.processed && written == asRead.output &&
              m[end - 1].starts_with(asRead.complete ? "Conversion complete" : "Conversion interrupted"),
          "converting characters changes which records are read or output");
    // Lines are compared by count only, since their characters may differ.
    Check(Lines(output) == asReadLines,
          "converting characters changes the output's lines");
  }
}

ReportLine ReadReportLine(std::string_view text) {
  const size_t eol = text.find("\r\n");
  Check(eol != std::string_view::npos, "the log holds something that is no report");
  ReportLine r;
  r.line = text.substr(0, eol + 2);
  if (std::sscanf(r.line.c_str(), "Record %d", &r.number) != 1 ||
      (std::sscanf(r.line.c_str(), "Record %*d invalid : error %d", &r.code) != 1 &&
       std::sscanf(r.line.c_str(), "Record %*d : warning %d", &r.code) != 1))
    Fail("the log holds something that is no report");
  // Codes up to 20 are errors and higher ones are warnings. The text is rebuilt from the numbers
  // read and must equal the line exactly. Record 3 : warning 5 therefore fails, since 5 calls for
  // invalid : error, and so do leading zeros or extra spaces.
  const bool error = r.code <= 20;
  std::string expected = "Record " + std::to_string(r.number) + (error ? " invalid : error " : " : warning ") +
                         std::to_string(r.code);
  // A damaged record is named by where it starts in the file too.
  if (r.code == kDamagedCode) {
    unsigned long long offset = 0;
    unsigned long long bytes = 0;
    // The place is read from just after the rebuilt prefix. The offset is kept, and the byte count
    // is only checked through the rebuilt text.
    Check(std::sscanf(r.line.c_str() + expected.size(), " at byte %llu, %llu bytes", &offset, &bytes) == 2,
          "a damaged record's report lacks its place");
    r.offset = offset;
    expected += " at byte " + std::to_string(offset) + ", " + std::to_string(bytes) + " bytes";
  }
  Check(r.line == expected + "\r\n", "a report line is malformed");
  return r;
}

void CheckGoodFileAfter(const std::string& dir, bool recover) {
  // Runs in the same folder, so it overwrites in.mrc and out.txt and replaces the previous run's
  // messages. kGoodFile holds two records forming one group, hence 2 processed and 1 output.
  const Summary good = Convert(kGoodFile, dir, recover);
  Check(good.complete && good.processed == 2 && good.output == 1 && good.errors == 0 && good.warnings == 0,
        "a good file after this one is not converted whole");
  Check(ReadFile(dir + "out.txt") == kGoodFileLine, "a good file after this one gives another line");
}

}  // namespace zeb::fuzz
