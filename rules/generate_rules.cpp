/*
 * Checks a holdings generation's entries before it starts and turns them into the engine's
 * arguments. FirstRefusal runs the delimiter, input and fix-up checks in that order and stops at
 * the first that fails. It asks a caller-given existence test about files, so the file system can
 * be replaced. BuildArguments copies entries that passed, and ClassifyGenerateResult names the
 * engine's integer result. The file-status tests take UTF-8 names on every platform, converting
 * them to wide text on Windows.
 */
#include "generate_rules.h"

#include <climits>

#include "engine_text.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace zeb::rules {

#ifdef _WIN32

namespace {

// Names are UTF-8; the system's wide calls take them whatever the code page.
DWORD Attributes(const std::string& name) {
  // This is the sizing pass: with no buffer, the call returns the number of wide characters the
  // name needs.
  const int length = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  // A failed conversion makes the name read as one whose status cannot be read.
  if (length <= 0) return INVALID_FILE_ATTRIBUTES;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), length);
  return GetFileAttributesW(wide.c_str());
}

}  // namespace

bool FileStatusReadable(const std::string& name) {
  // The size limit keeps the cast to int in Attributes in range; a name of INT_MAX bytes or more
  // reads as unreadable.
  return !name.empty() && name.size() < INT_MAX && Attributes(name) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::string& name) {
  if (name.empty() || name.size() >= INT_MAX) return false;
  const DWORD attributes = Attributes(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

#else

bool FileStatusReadable(const std::string& name) {
  if (name.empty()) return false;
  struct stat status {};
  return ::stat(name.c_str(), &status) == 0;
}

bool IsDirectory(const std::string& name) {
  struct stat status {};
  return !name.empty() && ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

#endif

bool DelimiterAccepted(std::string_view delimiter) {
  const size_t count = CharCount(delimiter);
  // Empty (tab-separated) and single-character delimiters pass; since characters are counted
  // rather than bytes, a character of several UTF-8 bytes counts once.
  if (count <= 1) return true;
  // Two characters pass only when the first is a backslash: backslash followed by t passes, while
  // "ab" and anything of three or more characters is refused.
  return count == 2 && delimiter[0] == '\\';
}

std::vector<std::string> SplitFixupList(std::string_view list) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // Each ';' ends a piece and the next piece starts just after it. The text after the last ';' is
  // always pushed, so "a;" gives "a" and "", and an empty list gives one empty piece.
  for (size_t end; (end = list.find(';', start)) != std::string_view::npos; start = end + 1)
    pieces.emplace_back(list.substr(start, end - start));
  pieces.emplace_back(list.substr(start));
  return pieces;
}

std::optional<std::string> MissingFixup(std::string_view list, const FileExists& exists) {
  // This test comes first because splitting "" gives one empty piece, which the loop would report
  // as missing.
  if (list.empty()) return std::nullopt;
  for (std::string& piece : SplitFixupList(list))
    if (piece.empty() || !exists(piece)) return std::move(piece);
  return std::nullopt;
}

Refusal FirstRefusal(const TorvaEntries& entries, const FileExists& exists) {
  if (!DelimiterAccepted(entries.delimiter)) return Refusal::Delimiter;
  // An empty input name is refused without asking exists.
  if (entries.input.empty() || !exists(entries.input)) return Refusal::Input;
  if (MissingFixup(entries.fixups, exists)) return Refusal::Fixup;
  return Refusal::None;
}

TorvaArguments BuildArguments(const TorvaEntries& entries) {
  TorvaArguments arguments;
  arguments.input = entries.input;
  arguments.outputDirectory = entries.outputDirectory;
  arguments.fixups = entries.fixups;
  // When the filter is off, the filter argument stays empty whatever name was typed.
  if (entries.useFilter) arguments.filter = entries.filterName;
  arguments.defaultMessage = entries.defaultMessage;
  arguments.precedingText = entries.precedingText;
  if (!entries.delimiter.empty()) arguments.delimiter = entries.delimiter;
  return arguments;
}

GenerateResult ClassifyGenerateResult(int32_t result) {
  // Any value not listed, including other nonzero engine codes, becomes Other.
  switch (result) {
    case 0:
      return GenerateResult::Done;
    case ZEB_GENERATE_STEP_FAILED:
      return GenerateResult::StepFailed;
    case ZEB_GENERATE_TEXT_REFUSED:
      return GenerateResult::TextRefused;
    case kNoPerlResult:
      return GenerateResult::NoPerl;
    case kNoBatchFileResult:
      return GenerateResult::NoBatchFile;
    default:
      return GenerateResult::Other;
  }
}

}  // namespace zeb::rules
