#include "generate_rules.h"

#include <sys/stat.h>

#include <filesystem>

#include "engine_text.h"

namespace zeb::rules {

bool FileStatusReadable(const std::string& name) {
  if (name.empty()) return false;
  struct stat status {};
  return ::stat(name.c_str(), &status) == 0;
}

bool FolderExists(const std::string& name) {
  if (name.empty()) return false;
  // Read as UTF-8 on every platform, so that no name is mistaken for another.
  const std::filesystem::path path(std::u8string(name.begin(), name.end()));
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

bool DelimiterAccepted(std::string_view delimiter) {
  const size_t count = CharCount(delimiter);
  if (count <= 1) return true;
  return count == 2 && delimiter[0] == '\\';
}

std::vector<std::string> SplitFixupList(std::string_view list) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t end; (end = list.find(';', start)) != std::string_view::npos; start = end + 1)
    pieces.emplace_back(list.substr(start, end - start));
  pieces.emplace_back(list.substr(start));
  return pieces;
}

std::optional<std::string> MissingFixup(std::string_view list, const FileExists& exists) {
  if (list.empty()) return std::nullopt;
  for (std::string& piece : SplitFixupList(list))
    if (piece.empty() || !exists(piece)) return std::move(piece);
  return std::nullopt;
}

Refusal FirstRefusal(const TorvaEntries& entries, const FileExists& exists, const FileExists& isFolder) {
  if (!DelimiterAccepted(entries.delimiter)) return Refusal::Delimiter;
  if (entries.input.empty() || !exists(entries.input)) return Refusal::Input;
  if (MissingFixup(entries.fixups, exists)) return Refusal::Fixup;
  if (!entries.outputDirectory.empty() && !isFolder(entries.outputDirectory)) return Refusal::OutputFolder;
  return Refusal::None;
}

TorvaArguments BuildArguments(const TorvaEntries& entries) {
  TorvaArguments arguments;
  arguments.input = entries.input;
  arguments.outputDirectory = entries.outputDirectory;
  arguments.fixups = entries.fixups;
  if (entries.useFilter) arguments.filter = entries.filterName;
  arguments.defaultMessage = entries.defaultMessage;
  arguments.precedingText = entries.precedingText;
  if (!entries.delimiter.empty()) arguments.delimiter = entries.delimiter;
  return arguments;
}

GenerateResult ClassifyGenerateResult(int32_t result) {
  switch (result) {
    case 0:
      return GenerateResult::Done;
    case kNoPerlResult:
      return GenerateResult::NoPerl;
    case kNoBatchFileResult:
      return GenerateResult::NoBatchFile;
    default:
      return GenerateResult::Other;
  }
}

}  // namespace zeb::rules
