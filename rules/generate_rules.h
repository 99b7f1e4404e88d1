// The rules of a holdings generation that ZEB's holdings page and
// `zebrinet generate` share: which entries are refused, in which order,
// and the seven texts handed to GenerateTORVAFiles. Texts are the bytes the
// engine takes (file names in the file system's encoding).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zebconv_terms.h"

namespace zeb::rules {

// Answers whether a file of that name exists (its status can be read).
using FileExists = std::function<bool(const std::string&)>;

// Whether the file's status can be read (it exists, whatever its kind).
// Names are UTF-8 on every system.
bool FileStatusReadable(const std::string& name);
// Whether the name is that of an existing folder.
bool IsDirectory(const std::string& name);

// The delimiter is empty (the data is tab-separated), one character, or a
// backslash and the one character it escapes. Counted in UTF-8 characters.
bool DelimiterAccepted(std::string_view delimiter);

// The pieces of a fix-up list, split at every ";". Empty pieces are kept:
// "a;;b" and "a;" name a file without a name.
std::vector<std::string> SplitFixupList(std::string_view list);

// The first piece of the list that names no existing file (an empty piece
// never does); none when all do. An empty list names no files and passes.
std::optional<std::string> MissingFixup(std::string_view list, const FileExists& exists);

// Whether the engine's filter script runs when nobody says otherwise: ZEB's
// check box starts clear, and zebrinet's default follows it.
inline constexpr bool kFilterByDefault = false;

// The entries of one generation, as typed.
struct TorvaEntries {
  std::string input;
  std::string outputDirectory;
  std::string fixups;  // names separated by ";"
  std::string delimiter;
  std::string defaultMessage;
  std::string precedingText;
  std::string filterName;
  bool useFilter = false;
};

// Why a generation is not started. The checks run in this order and stop
// at the first refusal. An output folder that is named must exist: the batch
// file would go on after every line failed to write its load file there. An
// empty one is the current folder.
enum class Refusal { None, Delimiter, Input, Fixup, OutputFolder };
Refusal FirstRefusal(const TorvaEntries& entries, const FileExists& exists,
                     const FileExists& isFolder = &IsDirectory);

// The seven arguments of one generation, in the engine's order.
struct TorvaArguments {
  std::string input;
  std::string outputDirectory;
  std::string fixups;
  std::string filter;
  std::string defaultMessage;
  std::string precedingText;
  std::optional<std::string> delimiter;  // none: the option is left out
};

// The arguments for entries that passed FirstRefusal, with their output
// directory settled. The filter goes only when it is used, the delimiter
// only when it is not empty.
TorvaArguments BuildArguments(const TorvaEntries& entries);

// What a result of GenerateTORVAFiles (a GenerateAnswer) means. A step that failed and a
// refused text come with the engine's message that names them.
enum class GenerateResult { Done, NoPerl, NoBatchFile, StepFailed, TextRefused, Other };
GenerateResult ClassifyGenerateResult(int32_t result);

}  // namespace zeb::rules
