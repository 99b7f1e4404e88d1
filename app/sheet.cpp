#include "sheet.h"

#include <wx/accel.h>
#include <wx/bookctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "help.h"
#include "icons.h"
#include "marc_page.h"
#include "resource.h"
#include "string_table.h"
#include "prompts.h"

namespace zeb::app {

CConvertSheet::CConvertSheet(const wxString& caption, wxWindow* parent, int selectPage)
    : m_selectPage(selectPage) {
  // The window can be made larger; the progress box takes the room.
  Create(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  // Apply belongs to sheets that edit settings; this one only runs jobs.
  CreateButtons(wxOK | wxCANCEL | wxHELP);
  // Before any page is added, so that only the sheet's own buttons can match.
  AdjustSheetButtons(this);
  // F1 asks for help like the Help button; the program's help command takes both.
  wxAcceleratorEntry help(wxACCEL_NORMAL, WXK_F1, wxID_HELP);
  SetAcceleratorTable(wxAcceleratorTable(1, &help));
  Bind(wxEVT_CHAR_HOOK, &CConvertSheet::OnCharHook, this);
  Bind(wxEVT_BUTTON, &CConvertSheet::OnExit, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CConvertSheet::OnClose, this);
}

namespace {

// The page whose conversion runs, if one does.
CMarcConvert* RunningPage(wxBookCtrlBase* book) {
  for (size_t i = 0; i < book->GetPageCount(); ++i)
    if (auto* page = dynamic_cast<CMarcConvert*>(book->GetPage(i)); page && page->RunUnderway()) return page;
  return nullptr;
}

}  // namespace

void CConvertSheet::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
    if (CMarcConvert* page = RunningPage(GetBookCtrl())) {
      page->CancelRun();
      return;
    }
  }
  event.Skip();
}

bool CConvertSheet::MayClose() {
  CMarcConvert* page = RunningPage(GetBookCtrl());
  if (!page) return true;
  if (CurrentPrompts().ShowMessage(this, LoadZebString(IDS_STOP_RUN_AND_EXIT), ProgramName(),
                                   wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxYES)
    return false;
  page->CancelRun();
  page->WaitForRun();
  return true;
}

void CConvertSheet::OnExit(wxCommandEvent& event) {
  if (!MayClose()) return;
  // A help window open over the sheet would keep the program waiting.
  CloseHelpWindow();
  event.Skip();
}

void CConvertSheet::OnClose(wxCloseEvent& event) {
  if (!event.CanVeto()) {
    // The window goes whatever the user would say; so does the run.
    if (CMarcConvert* page = RunningPage(GetBookCtrl())) page->CancelRun();
    CloseHelpWindow();
    event.Skip();
    return;
  }
  if (MayClose()) {
    CloseHelpWindow();
    event.Skip();
    return;
  }
  event.Veto();
}

void CConvertSheet::AddPage(wxWindow* page, const wxString& tabText) {
  GetBookCtrl()->AddPage(page, tabText);
  if (static_cast<int>(GetBookCtrl()->GetPageCount()) == m_selectPage + 1) GetBookCtrl()->SetSelection(m_selectPage);
}

CConvertSheet* SheetOf(wxWindow* page) { return dynamic_cast<CConvertSheet*>(wxGetTopLevelParent(page)); }

namespace {

std::string Folded(std::string_view text) {
  std::string result;
  for (char c : text) result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// Visits `window`'s descendants depth first, in creation order.
template <typename Visit>
void WalkChildren(wxWindow* window, Visit& visit) {
  for (wxWindow* child : window->GetChildren()) {
    visit(child);
    WalkChildren(child, visit);
  }
}

}  // namespace

SheetButtonChange ClassifySheetButton(std::string_view text) {
  const std::string folded = Folded(text);
  if (folded == "ok") return SheetButtonChange::HideOk;
  if (folded == "cancel") return SheetButtonChange::RenameCancel;
  return SheetButtonChange::None;
}

void AdjustSheetButtons(wxWindow* sheet) {
  auto visit = [](wxWindow* window) {
    switch (ClassifySheetButton(wxStripMenuCodes(window->GetLabel(), wxStrip_Mnemonics).utf8_string())) {
      case SheetButtonChange::HideOk:
        window->Hide();
        window->Disable();
        break;
      case SheetButtonChange::RenameCancel:
        window->SetLabel("Exit");
        break;
      case SheetButtonChange::None:
        break;
    }
  };
  WalkChildren(sheet, visit);
  sheet->Layout();
  if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(sheet)) tlw->SetIcons(LoadZebIcons(IDR_MAINFRAME));
}

}  // namespace zeb::app
