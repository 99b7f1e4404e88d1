// CZebApp: the program. Its whole user interface is one modal sheet with two
// pages; when the sheet closes, the program ends.
#pragma once

#include <wx/app.h>

#include <array>
#include <cstdint>

namespace zeb::app {

class CConvertSheet;
class CMarcConvert;
class CTORVAGenerate;

class CZebApp : public wxApp {
 public:
  // Start-up: builds the sheet, runs it modally and destroys it again.
  bool OnInit() override;
  // The sheet's modal run was the whole program: no main loop follows it.
  int OnRun() override;
  int OnExit() override;

  // The start-up steps before the modal run: sheet, pages, main window and
  // help contexts. The sheet is not shown.
  void CreateSheet();
  // Destroys the pages and the sheet; nothing when there is none.
  void DestroySheet();

  // Help for the sheet's active page, from its Help button or F1.
  void OnHelp(wxCommandEvent& event);

  CConvertSheet* m_pSheet = nullptr;
  CMarcConvert* m_pMarcPage = nullptr;
  CTORVAGenerate* m_pTorvaPage = nullptr;
  std::array<int32_t, 2> m_nHelpContext{};  // help context per page index

 private:
  wxDECLARE_EVENT_TABLE();
};

}  // namespace zeb::app
