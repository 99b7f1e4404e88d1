// Decisions of the holdings generation page that need no window: which
// entries are refused, how the fix-up list grows, where a file dialog
// opens, and the seven texts handed to the engine.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::app {

// Answers whether a file of that name exists (its status can be read).
using FileExists = std::function<bool(const wxString&)>;

// The delimiter field is empty (the data is tab-separated), one character,
// or a backslash and the one character it escapes.
bool DelimiterAccepted(const wxString& delimiter);

// The pieces of a fix-up list, split at every ";". Empty pieces are kept:
// "a;;b" and "a;" name a file without a name.
std::vector<wxString> SplitFixupList(const wxString& list);

// Whether every piece of the list names an existing file; an empty piece
// never does. An empty list names no files and passes.
bool FixupFilesExist(const wxString& list, const FileExists& exists);

// The list after Browse added `path` to it.
wxString AppendFixup(const wxString& list, const wxString& path);

// The name a file dialog for the list starts from: its last piece, since
// the whole list is no path.
wxString LastFixup(const wxString& list);

// Where a file dialog opens for a field holding `current`: the folder of
// that name (empty: the toolkit's choice) and the name itself.
struct DialogStart {
  wxString directory;
  wxString file;
};
DialogStart SplitForDialog(const wxString& current);

// The folder of a program file: its path up to and including the last
// separator.
wxString FolderOf(const wxString& programPath);

// The entries of the page at the moment "Convert ASCII to VX-Holdings" is
// pressed.
struct TorvaEntries {
  wxString input;
  wxString outputDirectory;
  wxString fixups;
  wxString delimiter;
  wxString defaultMessage;
  wxString precedingText;
  wxString filterName;
  bool useFilter = false;
};

// The message that stops a generation (the first refusal, in the order
// delimiter, input file, fix-up files), or 0 when the entries pass.
int FirstRefusal(const TorvaEntries& entries, const FileExists& exists);

// How the engine's bytes of a text were read for display: as UTF-8 when
// they are valid UTF-8, otherwise one character per byte.
enum class TextEncoding { Utf8, Latin1 };
TextEncoding EngineTextEncoding(std::string_view bytes);

// A text for the engine in the encoding its original was read in, so that
// an untouched text goes back byte for byte. A Latin-1 text that gained a
// character Latin-1 lacks goes as UTF-8 instead.
std::string ToEngineText(const wxString& text, TextEncoding encoding);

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

// The arguments for entries that passed FirstRefusal. The output directory
// must already be settled (see FolderOf). The filter goes only when the box
// is ticked, the delimiter only when it is not empty; the message texts go
// in the encodings they were read in.
TorvaArguments BuildArguments(const TorvaEntries& entries, TextEncoding defaultMessageEncoding,
                              TextEncoding precedingEncoding);

// The string that reports an engine result, 0 for success. The string of
// result 117 only reads "Error", so the next one says what went wrong.
int ResultMessageId(int32_t result);

}  // namespace zeb::app
