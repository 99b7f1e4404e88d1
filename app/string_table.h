// ZEB's string table and the program's standard message box.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace zeb::app {

// The text of string `id`; empty when the table has no such string.
wxString LoadZebString(int id);

// The program's name as the title of its message boxes: the name of the
// program file without its extension.
wxString ProgramName();

// Shows string `id` in a message box owned by `owner`, titled with the
// program's name, with an OK button and an exclamation icon.
void ZebMessageBox(wxWindow* owner, int id);

}  // namespace zeb::app
