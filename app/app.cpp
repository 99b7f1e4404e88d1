#include "app.h"

#include <wx/bookctrl.h>

#include "help.h"
#include "marc_page.h"
#include "resource.h"
#include "sheet.h"
#include "string_table.h"
#include "templates/templates.h"
#include "torva_page.h"

namespace zeb::app {

// The sheet's Help button and its F1 key are not handled on the way up from
// the sheet; they end here, as the program's help command.
wxBEGIN_EVENT_TABLE(CZebApp, wxApp)
  EVT_BUTTON(wxID_HELP, CZebApp::OnHelp)
  EVT_MENU(wxID_HELP, CZebApp::OnHelp)
wxEND_EVENT_TABLE()

bool CZebApp::OnInit() {
  CreateSheet();
  m_pSheet->ShowModal();  // "Exit", the close box and Escape all cancel; the answer is not needed
  DestroySheet();
  return true;
}

int CZebApp::OnRun() { return 0; }

int CZebApp::OnExit() {
  CloseHelp();
  return wxApp::OnExit();
}

void CZebApp::CreateSheet() {
  // Controls draw themselves in the desktop's theme: there is no flat or
  // three-dimensional look to ask for.
  m_pSheet = new CConvertSheet(LoadZebString(IDS_SHEET_CAPTION), nullptr, 0);
  m_pMarcPage = new CMarcConvert(m_pSheet->GetBookCtrl());
  m_pTorvaPage = new CTORVAGenerate(m_pSheet->GetBookCtrl());
  SetTopWindow(m_pSheet);
  m_pSheet->AddPage(m_pMarcPage, wxString::FromUTF8(kMarcConvertTemplate.caption));
  m_pSheet->AddPage(m_pTorvaPage, wxString::FromUTF8(CTORVAGenerate::Caption()));
  m_nHelpContext = {HELP_MARC_CONVERT, HELP_TORVA_GENERATE};
  m_pSheet->LayoutDialog();
  // Enter presses the first page's Convert button. Once the sheet's own
  // buttons exist, the toolkits disagree on which button is the default;
  // the sheet says it itself, so that every platform behaves alike.
  m_pSheet->SetDefaultItem(m_pMarcPage->FindWindow(IDC_CONVERT));
}

void CZebApp::DestroySheet() {
  // The pages are the sheet's children and go with it.
  delete m_pSheet;
  m_pSheet = nullptr;
  m_pMarcPage = nullptr;
  m_pTorvaPage = nullptr;
}

void CZebApp::OnHelp(wxCommandEvent&) {
  if (!m_pSheet) return;
  const int page = m_pSheet->GetBookCtrl()->GetSelection();
  if (page >= 0 && page < static_cast<int>(m_nHelpContext.size())) CurrentHelp().ShowContext(m_nHelpContext[page]);
}

}  // namespace zeb::app
