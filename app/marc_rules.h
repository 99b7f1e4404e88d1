// Decisions of the MARC-to-ASCII page that need no window.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>


namespace zeb::app {

// The entries of "Characters in the output", by ZEB_CHARSET_ value.
inline constexpr const char* kCharsetChoices[] = {"As in the records", "UTF-8",
                                                  "Windows code page 1252 (Western European)"};

// Engine text (names, messages) for display, as rules::EngineTextToUtf8
// reads it.
wxString FromEngineText(std::string_view bytes);

// One progress message as the progress box shows it. The engine ends its
// lines with carriage return and line feed, and some messages with a lone
// carriage return; each of these becomes one line break. A message that
// begins with a line feed right after one that ended with a carriage
// return (`afterCarriageReturn`) continues that line end.
wxString LogDisplayText(std::string_view message, bool afterCarriageReturn);

// A file name as the file system and the engine take it: in the file name
// encoding, or UTF-8 where that encoding cannot express the name (on
// Windows always UTF-8).
std::string FileSystemName(const wxString& path);

// Whether the file's status can be read (it exists, whatever its kind).
bool FileStatusReadable(const wxString& path);

// Whether the messages of one run (as the engine sent them, one after the
// other) tell that it was refused because two of its files are one: its
// output is then no text for the second stage.
bool RunRefused(std::string_view messages);

}  // namespace zeb::app
