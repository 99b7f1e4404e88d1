// Writing and running hdm.bat, the holdings load chain.
//
// Every text that reaches hdm.bat from an argument or a setting is written so
// that the scripts receive exactly that text: "%" as "%%", a double quote
// inside a quoted value as two, line breaks as blanks, and the unquoted
// delimiter put in quotes when it is empty or holds a character that the
// command interpreter would act on. Nothing is cut but the two message texts.
// A text with a character that can't reach the scripts unchanged on this
// system stops the generation before anything is written.
//
// The chain stops at the first step that fails: a script's non-zero exit, or
// a file the step must make that is not there afterwards (each such file is
// removed before its step, so that one left by an earlier run does not
// count). The batch file then names the step, and leaves a word in its status
// file beside it ("complete", or the step's word) that tells the engine how
// the run ended, even when the interpreter's exit status is lost (a terminal
// window between) or the window was closed at the final pause.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zebconv.h"

namespace zeb {

// Results of GenerateBatch.
constexpr int32_t kBatchRun = 0;
constexpr int32_t kNoPerl = 117;
constexpr int32_t kNoBatchFile = 119;
constexpr int32_t kStepFailed = ZEB_GENERATE_STEP_FAILED;
constexpr int32_t kTextRefused = ZEB_GENERATE_TEXT_REFUSED;

// The status file hdm.bat leaves beside itself.
inline constexpr std::string_view kStatusFileName = "hdm.status";

// Longest message text passed to hdm.pl; longer texts are cut.
constexpr size_t kMessageTextLimit = 510;

int32_t GenerateBatch(const char* inputPath, const char* outputDirectory, const char* fixupList,
                      const char* filterScript, const char* overrideMessage,
                      const char* precedingMessage, const char* delimiter);

// Text 14 of the string table, in an engine-owned buffer reloaded on every call.
const char* FilterScriptName();

// The inputs of one generation, absent texts already made empty.
struct BatchRequest {
  std::string_view input;
  std::string_view outputDirectory;
  std::string_view fixupList;
  std::string_view filterScript;
  std::string_view overrideMessage;
  std::string_view precedingMessage;
  std::optional<std::string_view> delimiter;
};

// The whole text of hdm.bat, lines ending with "\n".
std::string BatchText(const BatchRequest& request, std::string_view perlRoot, std::string_view engineDirectory);

// A text of a generation that can't reach the scripts unchanged, and what it is.
struct RefusedText {
  std::string what;
  std::string text;
};
// The first text hdm.bat would carry to the scripts, in the order they are
// written, that `reaches` refuses; none when it takes them all.
std::optional<RefusedText> FirstRefusedText(const BatchRequest& request, std::string_view perlRoot,
                                            std::string_view engineDirectory,
                                            bool (*reaches)(std::string_view text));

// What a run's status file says (nothing when the run left none): the result
// of the generation, and the message that names the step that failed.
struct RunOutcome {
  int32_t result;
  std::string message;
};
RunOutcome OutcomeOfRun(const std::optional<std::string>& status, const BatchRequest& request);

// The Perl root: the data of the value "Path" of the Perl installation's
// registry key; nothing when the key or the value can't be read.
std::optional<std::string> FindPerlRoot();

// Pieces of the batch text, each on its own.

// A text for an echo line: shown exactly as it is.
std::string EchoedValue(std::string_view text);
// A text for use between double quotes.
std::string QuotedValue(std::string_view text);
// The delimiter, which stands unquoted: quoted when it is empty or holds a
// blank or a character the command interpreter acts on, else unchanged.
std::string BareValue(std::string_view text);
// Each non-empty ";"-separated name quoted and followed by one blank.
std::string QuotedFixupList(std::string_view list);
// The directory with a separator appended unless it is empty or ends with one.
std::string OutputPrefix(std::string_view directory);
// The first kMessageTextLimit bytes, less a UTF-8 sequence cut at the end.
std::string_view CutMessage(std::string_view text);
// Whether the filter step runs for that name (its base name is none of the
// chain's own scripts), and the folder written before it: the engine's for a
// bare name, none for a path (a leading backslash or "/", or a drive letter).
bool FilterRuns(std::string_view filterScript);
std::string_view FilterDirectory(std::string_view filterScript, std::string_view engineDirectory);
// The template with each "%s" replaced by the next value, in order. The
// string table guarantees that its templates take the values given here.
std::string FillTemplate(std::string_view pattern, const std::vector<std::string>& values);

}  // namespace zeb
