// CMarcConvert: the page "Convert MARC to ASCII". The user names a MARC file,
// an output file and optionally a log file, picks a format and starts the
// engine's conversion; the engine's messages collect in the progress box.
#pragma once

#include <wx/panel.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "field_slots.h"
#include "zebconv.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

namespace zeb::app {

class CMarcConvert : public wxPanel {
 public:
  CMarcConvert() = default;
  // Creates the page as a child of the sheet's book control.
  explicit CMarcConvert(wxWindow* book) { Create(book); }
  ~CMarcConvert() override;
  bool Create(wxWindow* book);

  // The members below are the page's exchange state, open like a dialog's
  // data members: the controls bound to their numbers, and the values moved
  // to and from the controls by TransferDataToWindow/FromWindow.
  wxTextCtrl* m_ctlLog = nullptr;      // 1057, progress box
  wxChoice* m_ctlFormat = nullptr;     // 1021, MARC format list
  wxButton* m_btnFormatDef = nullptr;  // 1020
  wxTextCtrl* m_ctlOutput = nullptr;   // 1013
  wxTextCtrl* m_ctlInput = nullptr;    // 1012
  wxTextCtrl* m_ctlHoldings = nullptr; // 1071
  wxCheckBox* m_ctlRecover = nullptr;  // 1067, go on past damaged records; read for its state only
  wxChoice* m_ctlCharset = nullptr;    // 1069, the characters of the output, by ZEB_CHARSET_ value
  wxString m_strInterval;              // 1028, intervening characters, as typed
  wxString m_strInputFile;             // 1012
  wxString m_strOutputFile;            // 1013
  wxString m_strHoldingsFile;          // 1071, holdings in a file of their own; empty for none
  std::optional<wxString> m_pLogFile;  // none until the user picks a log file

  int32_t m_nFormats = 0;
  std::array<FormatEntry, ZEB_MAX_FORMATS> m_formats{};
  std::array<MessageFieldSpec, ZEB_MAX_FORMATS * ZEB_SPEC_SLOTS> m_messages{};
  rules::FieldSlots m_slots{};  // handed to the format definition dialog
  std::string m_strLog;  // every progress message, byte for byte; never cleared

  // The progress callback registered with the engine; `context` is the page.
  static int32_t OutputCallback(const char* text, intptr_t context);

  // Appends one message as received and scrolls the progress box to its end.
  void AppendLog(std::string_view message);

 private:
  void DoDataExchange();
  void OnInitDialog(wxInitDialogEvent& event);
  void OnBrowseInput(wxCommandEvent& event);
  void OnBrowseOutput(wxCommandEvent& event);
  void OnBrowseHoldings(wxCommandEvent& event);
  void OnLogFile(wxCommandEvent& event);
  void OnFormatDefinition(wxCommandEvent& event);
  void OnConvert(wxCommandEvent& event);

  std::optional<wxString> BrowseFile(int patternId, int filterNameId, int titleId, bool save);
  // Row number of the selected format; row 0 when the list has no selection.
  int32_t SelectedFormatRow() const;

  wxString m_strLogShown;  // m_strLog as the progress box shows it

  wxDECLARE_DYNAMIC_CLASS(CMarcConvert);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace zeb::app
