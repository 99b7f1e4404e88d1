// Decisions of the holdings generation page that need no window and are
// the program's own: how the fix-up list grows, where a file dialog opens,
// the encodings of the engine's texts, and the messages for a refusal and
// for the engine's result. The checks and the arguments themselves are the
// shared rules (generate_rules.h).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "generate_rules.h"

namespace zeb::app {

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

// How the engine's bytes of a text were read for display: as UTF-8 when
// they are valid UTF-8, otherwise one character per byte.
enum class TextEncoding { Utf8, Latin1 };
TextEncoding EngineTextEncoding(std::string_view bytes);

// A text for the engine in the encoding its original was read in, so that
// an untouched text goes back byte for byte. A Latin-1 text that gained a
// character Latin-1 lacks goes as UTF-8 instead.
std::string ToEngineText(const wxString& text, TextEncoding encoding);

// The string that reports a refusal, 0 for none.
int RefusalMessageId(rules::Refusal refusal);

// The string that reports an engine result, 0 for success. The string of
// result 117 only reads "Error", so the next one says what went wrong.
int ResultMessageId(int32_t result);

}  // namespace zeb::app
