// The questions ZEB puts to the user: message boxes and file dialogs. Pages
// ask through this interface, so that tests can install scripted answers
// instead of real modal windows.
#pragma once

#include <wx/string.h>

#include <optional>

class wxWindow;

namespace zeb::app {

// One file dialog. An open dialog accepts only an existing file; a save
// dialog asks before it lets the user name an existing one.
struct FileRequest {
  wxString title;
  wxString filterName;  // shown for the single filter entry
  wxString pattern;     // the file pattern of that entry
  bool save = false;
  wxString initialDirectory;  // empty: the toolkit's choice
  wxString initialFile;
};

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A modal message box; answers the button pressed (wxOK, wxYES, ...).
  virtual int ShowMessage(wxWindow* owner, const wxString& text, const wxString& caption,
                          long style) = 0;
  // A modal file dialog; the chosen full path, or nothing when cancelled.
  virtual std::optional<wxString> ChooseFile(wxWindow* owner, const FileRequest& request) = 0;
};

// A file dialog with the title, filter name and pattern of ZEB's strings
// `titleId`, `filterNameId` and `patternId`.
FileRequest ZebFileRequest(int patternId, int filterNameId, int titleId, bool save);

// The file dialog of `request`, shown again until the chosen file's status
// can be read (it may vanish between the dialog and here); nothing when
// the user cancels.
std::optional<wxString> ChooseExistingFile(wxWindow* owner, const FileRequest& request);

// The prompts in use: the real dialogs unless a test installed others.
Prompts& CurrentPrompts();

// Installs `prompts` (not owned; null: the real dialogs again). Answers the
// previous ones.
Prompts* SetPrompts(Prompts* prompts);

// The filter of a file dialog with one entry: name and pattern, each cut to
// 49 characters, as the toolkit's wildcard text.
wxString BuildFileFilter(const wxString& filterName, const wxString& pattern);

}  // namespace zeb::app
