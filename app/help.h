// Opening the program's help book at a context number. Windows ask through
// this interface, so tests can see which context was asked for without a
// help window appearing.
#pragma once

#include <wx/string.h>

namespace zeb::app {

class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  // Shows the topic of `context` (see HelpContext in resource.h).
  virtual void ShowContext(int context) = 0;
};

// The viewer in use: the program's help book unless a test installed another.
HelpViewer& CurrentHelp();

// Installs `viewer` (not owned; null: the help book again). Answers the previous one.
HelpViewer* SetHelpViewer(HelpViewer* viewer);

// Closes the help window, if one is open. Called when the program ends,
// while the toolkit is still running.
void CloseHelp();

// The help book: the program file's own path and name, extension "htb";
// where there is none, the book of that name in ../share/zebrinet/ from the
// program's folder (as installed on Linux).
wxString HelpBookPath();

// What the help window says at its foot: the folder that holds the user's
// formats and hdm.bat, by the engine's rule for the engine in use.
wxString DataFolderLine();

}  // namespace zeb::app
