// Writing and running hdm.bat, the holdings load chain.
//
// Every text that reaches hdm.bat from an argument or a setting is written so
// that the scripts receive exactly that text, through two readers: the
// program's C runtime, which splits its command line (a quote inside a
// value as \", the backslashes before a quote doubled), and before it the
// command interpreter, which gets "%" as "%%" and a caret before each
// character it would act on where it does not stand in its own quotes. The
// unquoted delimiter is put in quotes when it is empty or holds a character
// either would act on. Nothing is cut but the two message texts. A text
// with a control character, or one that can't reach the scripts unchanged on
// this system, stops the generation before anything is written.
//
// The chain stops at the first step that fails: any exit status but 0 (a
// crash's is negative), or a file that the script itself must make that is
// not there afterwards (each such file is removed before its step, so that
// one left by an earlier run does not count). The batch file then names the
// step, and leaves a word in its status file beside it that tells the engine
// how the run ended, even when the interpreter's exit status is lost (a
// terminal window between) or the window was closed at the final pause:
// "started" as its first act, then "complete" or the step's word. No status
// at all means the file never ran.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "zebconv_terms.h"

namespace zeb {

// The status file hdm.bat leaves beside itself.
inline constexpr std::string_view kStatusFileName = "hdm.status";

// The argument that makes hdm.bat end without its final pause.
inline constexpr std::string_view kNoWaitArgument = "nowait";

// Longest message text passed to hdm.pl; longer texts are cut.
constexpr size_t kMessageTextLimit = 510;

// Answers a GenerateAnswer.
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

// What a generation names besides the request: the folder of the chain's
// scripts, the folder a filter named without one is taken from, the folder
// of hdm.bat and its status file, and the settings file handed to hdm.pl.
struct BatchPlaces {
  std::string scripts;
  std::string filters;
  std::string data;
  std::string settings;
};
// Everything in the engine's folder, as where that folder can be written.
BatchPlaces PlacesBeside(std::string_view engineDirectory);

// The whole text of hdm.bat, lines ending with "\n".
std::string BatchText(const BatchRequest& request, std::string_view perlRoot, const BatchPlaces& places);
inline std::string BatchText(const BatchRequest& request, std::string_view perlRoot, std::string_view engineDirectory) {
  return BatchText(request, perlRoot, PlacesBeside(engineDirectory));
}

// A text of a generation that can't reach the scripts unchanged, what it
// is, and the control character that stops it, if one does.
struct RefusedText {
  std::string what;
  std::string text;
  std::optional<char> control = std::nullopt;
};
// The first text hdm.bat would carry to the scripts, in the order they are
// written, that holds a control character (U+0001 to U+001F) or that
// `reaches` refuses; none when none does.
std::optional<RefusedText> FirstRefusedText(const BatchRequest& request, std::string_view perlRoot,
                                            const BatchPlaces& places, bool (*reaches)(std::string_view text));
inline std::optional<RefusedText> FirstRefusedText(const BatchRequest& request, std::string_view perlRoot,
                                                   std::string_view engineDirectory,
                                                   bool (*reaches)(std::string_view text)) {
  return FirstRefusedText(request, perlRoot, PlacesBeside(engineDirectory), reaches);
}

// What a run's status file says (nothing when the run left none): the result
// of the generation, and the message that names the step that failed.
struct RunOutcome {
  int32_t result;
  std::string message;
};
// No status at all: the file never ran, for the reason given (119).
RunOutcome OutcomeOfRun(const std::optional<std::string>& status, const BatchRequest& request,
                        std::string_view notStartedReason);
// Why a run that left no status never ran the file.
std::string NotStartedReason(const platform::BatchLaunch& launch);

// The message of a refused text; control characters are shown by their code.
std::string RefusalMessage(const RefusedText& refused);
std::string ControlName(char c);

// The Perl root: the data of the value "Path" of the Perl installation's
// registry key; nothing when the key or the value can't be read.
std::optional<std::string> FindPerlRoot();
// The interpreter that a Perl root leads to.
std::string PerlProgram(std::string_view perlRoot);
// Why Perl was not found: the program looked for (when the key gave a
// root), the key and value to set, and where the help tells more.
std::string NoPerlMessage(const std::optional<std::string>& perlRoot);

// Pieces of the batch text, each on its own.

// A text for an echo line: shown exactly as it is.
std::string EchoedValue(std::string_view text);
// A text for use between double quotes (in the interpreter's own lines).
std::string QuotedValue(std::string_view text);
// A text as the C runtime must read it back from between double quotes:
// each quote as \" with the backslashes before it doubled, and the
// backslashes at its end doubled when the closing quote follows it.
std::string ArgumentText(std::string_view text, bool quoteFollows);
// The delimiter, which stands unquoted: quoted when it is empty or holds a
// blank, a quote or a character the command interpreter acts on, else
// unchanged.
std::string BareArgument(std::string_view text);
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
// The template with each "%s" replaced by the next value (texts as the
// program's runtime must read them, from ArgumentText, BareArgument or
// QuotedFixupList), written as the command interpreter must read it. The
// string table guarantees that its templates take the values given here.
std::string InterpreterLine(std::string_view pattern, const std::vector<std::string>& values);

}  // namespace zeb
