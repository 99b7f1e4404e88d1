// CConvertSheet: the program's one window, a tabbed sheet holding the two
// pages, with the buttons "Exit" and "Help" below them.
#pragma once

#include <wx/propdlg.h>

#include <string_view>

namespace zeb::app {

class CConvertSheet : public wxPropertySheetDialog {
 public:
  // Caption, owner (none for the program's window) and the page shown
  // first. The sheet fits its own buttons and icon (AdjustSheetButtons).
  CConvertSheet(const wxString& caption, wxWindow* parent, int selectPage);

  // Adds a page with the given tab text; the page must be a child of
  // GetBookCtrl(). The page numbered selectPage is shown once added.
  void AddPage(wxWindow* page, const wxString& tabText);

  // The ASCII file named on the MARC-to-ASCII page: the default input of
  // the holdings page. Empty at start.
  wxString m_strAsciiFile;

 private:
  int m_selectPage;
};

// The sheet a page lies on; none for a page shown on its own.
CConvertSheet* SheetOf(wxWindow* page);

// What happens to one of the sheet's own windows, judged by its text.
enum class SheetButtonChange {
  None,          // left alone
  HideOk,        // the text is "ok": hidden and disabled
  RenameCancel,  // the text is "cancel": becomes "Exit"
};

// `text` is the label without its mnemonic marker ("OK" for "&OK"). It is
// compared without regard to case and not trimmed, so a translated label
// matches neither.
SheetButtonChange ClassifySheetButton(std::string_view text);

// The sheet without a wizard's or an editor's buttons: walks all of the
// sheet's windows, depth first, hiding and disabling "OK" and naming
// "Cancel" "Exit", then gives the sheet icon IDR_MAINFRAME as its big and
// small icon. The walk does not stop at "Cancel": this toolkit creates the
// sheet's Cancel button before its OK button. The sheet runs it before it
// has pages, so only its own buttons can match.
void AdjustSheetButtons(wxWindow* sheet);

}  // namespace zeb::app
