// Shared by the fuzz targets: one scratch folder per process (on a memory
// file system where there is one), file helpers, the messages the engine
// hands out, and the check that turns a broken promise into a crash that
// libFuzzer keeps and the replay test reports.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::fuzz {

// The folder, ending with "/"; made on first use, removed at exit.
const std::string& ScratchDir();

void WriteFile(const std::string& path, std::string_view bytes);
// The file's bytes; empty when it does not exist.
std::string ReadFile(const std::string& path);

// Loads the engine once, as if its library lay in the scratch folder (no
// holdout.cfg there unless the caller put one), and collects its messages.
void LoadEngineOnce();

// Messages handed out since the last ClearMessages.
const std::vector<std::string>& Messages();
void ClearMessages();

// Prints what went wrong and aborts.
[[noreturn]] void Fail(std::string_view what);
inline void Check(bool ok, std::string_view what) {
  if (!ok) Fail(what);
}

// The text as the engine's files hold it after a text-mode read: the first
// Ctrl-Z ends it and CR LF reads as LF.
std::string TextModeRead(std::string_view bytes);

// atoi's reading, wrapped to 16 bits as the engine stores numbers.
int AtoiWrapped16(std::string_view text);

// What a text written in text mode holds on disk: every LF as CR LF.
std::string OnDisk(std::string_view text);

// One of the messages with which a run halts.
bool IsHaltMessage(const std::string& m);

// A run's last two messages, read back.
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
inline size_t ClosingMessages(bool recover) { return recover ? 3 : 2; }

// Converts the bytes (as dir + "in.mrc", to out.txt and run.log, with the
// built-in USMARC format, going on past damaged records or not) and checks
// its messages: setup and underway first, a well-formed end, whole output
// lines; answers its summary.
Summary Convert(std::string_view bytes, const std::string& dir, bool recover = false);
// The same with holdings in a file of their own (dir + "hold.mrc").
Summary ConvertWithHoldings(std::string_view bytes, std::string_view holdings, const std::string& dir);

// The first line of a log report, at the start of `text`: "Record %d invalid
// : error %d" or "Record %d : warning %d" and CR LF, exactly as the engine
// writes it for the code (fails the run on anything else); a damaged
// record's report also names the byte it starts at.
inline constexpr int kDamagedCode = 14;
struct ReportLine {
  std::string line;  // with its CR LF
  int number = 0;
  int code = 0;
  unsigned long long offset = 0;  // a damaged record's
};
ReportLine ReadReportLine(std::string_view text);

// The hint of a run whose holdings seem to follow their own record.
inline constexpr std::string_view kFollowHint =
    "Holdings records seem to follow their bibliographic records: choose a format whose holdings follow them.\r\n";

// A holdings record and its bibliographic record: converted after a run
// that stopped early, it must give its one line.
inline constexpr std::string_view kGoodFile =
    "00090nx  a2200061   4500001000600000004000900006852001300015\x1e"
    "98765\x1e"
    "12345678\x1e  \x1f" "aDLC\x1fhQH1\x1e\x1d"
    "00096nas a2200061   4500001000900000022001400009245001100023\x1e"
    "12345678\x1e  \x1f" "a0028-0836\x1e" "10\x1f" "aNature\x1e\x1d";
inline constexpr std::string_view kGoodFileLine = "0028-0836\tNature \tDLC QH1 \r\n\r\n";

// Converts the bytes again in each characters setting other than the
// records' own and checks that only the characters change: the messages
// are well-formed, and where neither run halted the same records are
// processed and output, the run ends the same way and as many lines are
// written; UTF-8 output is UTF-8. `asRead` is the summary of the run in the
// records' own characters just made, whose output is still in out.txt.
void CheckOtherCharsets(std::string_view bytes, const std::string& dir, bool recover, const Summary& asRead);

// Converts kGoodFile and checks that it gives its line.
void CheckGoodFileAfter(const std::string& dir, bool recover = false);

}  // namespace zeb::fuzz
