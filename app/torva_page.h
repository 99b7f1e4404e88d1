// CTORVAGenerate: the page "Convert ASCII to VX-Holdings". The user names
// the delimited text to load, where the load files go, any fix-up files, a
// delimiter other than tab, the two message texts and optionally a filter
// script; the engine writes hdm.bat and runs the site's Perl scripts.
#pragma once

#include <wx/panel.h>

#include <optional>

#include "torva_rules.h"

class wxBookCtrlBase;
class wxBookCtrlEvent;
class wxCheckBox;
class wxTextCtrl;

namespace zeb::app {

class CTORVAGenerate : public wxPanel {
 public:
  CTORVAGenerate() = default;
  // Creates the page as a child of the sheet's book control. Its fields are
  // filled when it is first shown.
  explicit CTORVAGenerate(wxWindow* book) { Create(book); }
  ~CTORVAGenerate() override;
  bool Create(wxWindow* book);

  // The tab text: the template's caption.
  static const char* Caption();

  // The page's exchange state: the controls bound to their numbers, and
  // the values moved to and from the controls by TransferDataToWindow /
  // TransferDataFromWindow.
  wxTextCtrl* m_ctlInput = nullptr;       // 1012
  wxTextCtrl* m_ctlFixups = nullptr;      // 1058
  wxTextCtrl* m_ctlFilterName = nullptr;  // 1065
  wxCheckBox* m_ctlUseFilter = nullptr;   // 1064, read for its state only
  wxString m_strInputFile;                // 1012
  wxString m_strOutputDir;                // 1013
  wxString m_strFixupFiles;               // 1058, names separated by ";"
  wxString m_strDelimiter;                // 1060
  wxString m_strDefaultMessage;           // 1062
  wxString m_strPrecedingText;            // 1063
  wxString m_strFilterName;               // 1065

  // Whether the first display has filled the fields.
  bool Initialised() const { return m_initialised; }

 private:
  void DoDataExchange();
  void OnInitDialog();
  void OnPageChanged(wxBookCtrlEvent& event);
  void OnBrowseInput(wxCommandEvent& event);
  void OnBrowseFixup(wxCommandEvent& event);
  void OnBrowseFilter(wxCommandEvent& event);
  void OnUseFilter(wxCommandEvent& event);
  void OnConvert(wxCommandEvent& event);

  // The file dialog of the Browse buttons, starting from the field's
  // `current` name and asked again until the chosen file exists; nothing
  // when the user cancels.
  std::optional<wxString> BrowseExisting(int patternId, int filterNameId, int titleId, const wxString& current);
  // The filter name and its Browse button can be used only while the box is ticked.
  void ApplyFilterRule();

  wxBookCtrlBase* m_book = nullptr;
  bool m_initialised = false;
  // How the engine's message texts were read, so that they go back as they came.
  TextEncoding m_defaultMessageEncoding = TextEncoding::Utf8;
  TextEncoding m_precedingEncoding = TextEncoding::Utf8;

  wxDECLARE_DYNAMIC_CLASS(CTORVAGenerate);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace zeb::app
