#include "sheet.h"

#include <wx/accel.h>
#include <wx/bookctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "icons.h"
#include "resource.h"

namespace zeb::app {

CConvertSheet::CConvertSheet(const wxString& caption, wxWindow* parent, int selectPage)
    : m_selectPage(selectPage) {
  Create(parent, wxID_ANY, caption);
  // Apply belongs to sheets that edit settings; this one only runs jobs.
  CreateButtons(wxOK | wxCANCEL | wxHELP);
  // Before any page is added, so that only the sheet's own buttons can match.
  AdjustSheetButtons(this);
  // F1 asks for help like the Help button; the program's help command takes both.
  wxAcceleratorEntry help(wxACCEL_NORMAL, WXK_F1, wxID_HELP);
  SetAcceleratorTable(wxAcceleratorTable(1, &help));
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
