// What zebrinet makes of a conversion's messages: the engine reports the
// outcome of Convert only through them, so the closing messages decide the
// exit status; and its line ends become the platform's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zeb::cli {

// The program's exit statuses.
enum ExitStatus : int {
  kExitOk = 0,
  kExitRecordErrors = 1,  // convert: complete, with record errors; format save: the engine refused
  kExitFailed = 2,        // interrupted, a file could not be opened, or the engine failed
  kExitUsage = 64,        // the command line is wrong
  kExitCancelled = 130,   // convert: stopped by Ctrl-C (or SIGTERM), its targets left as they were
};

// Turns the engine's messages into lines of text, written with line feeds,
// which the standard streams write as the platform's line end. CR LF is a
// line end; a lone CR, which the engine uses to set a message apart, ends
// the line too (on a terminal it would send the next text over it), but
// never makes an empty line. Every message ends its line, so each is a line
// of its own. A CR at the end of one message may meet its LF at the start of
// the next: that LF belongs to the line end already written.
class LineEnds {
 public:
  std::string Feed(std::string_view message);

 private:
  bool m_atLineStart = true;
  bool m_lineFeedPaired = false;  // the last message ended with a CR
};

// Watches a run's messages for the closing ones, known by the engine's
// texts for them: the end message, the count of damaged records skipped
// (when the run went on past them), and the counts of errors and warnings.
class RunOutcome {
 public:
  // Takes one message as the engine composed it; answers whether it is one
  // of the closing messages.
  bool Take(std::string_view message);

  bool Ended() const { return m_ended.has_value(); }
  // The status for the run: 130 when it was cancelled, 2 when it did not
  // end with its closing messages (it never started) or was interrupted, 1
  // when it counted record errors, 0 otherwise (warnings allowed).
  ExitStatus Status() const;

 private:
  std::optional<bool> m_ended;  // true: complete, false: interrupted
  bool m_cancelled = false;     // the run said it was cancelled
  std::optional<long> m_errors;
};

// Whether a message of a run tells why it stopped before the end of its
// input, or why what it wrote is not all: the message that goes with a halt
// or an interruption.
bool TellsWhyTheRunStopped(std::string_view message);

}  // namespace zeb::cli
