// CFormatDefinitionDlg: the modal dialog "MARC Format Definition...", opened
// from the MARC-to-ASCII page. It shows one row of the engine's format
// table (name, title and ISSN fields, up to five message fields, the
// holdings-link flag as two check boxes) and stores it again when the user changed
// something: over the same row, or as a new row under a new name.
#pragma once

#include <wx/dialog.h>

#include <array>
#include <cstdint>
#include <optional>

#include "field_slots.h"
#include "format_rules.h"

class wxButton;
class wxCheckBox;

namespace zeb::app {

using rules::FieldSlotGroup;
using rules::FieldSlots;
using rules::kMessageRows;

// The dialog's standard buttons carry the numbers that its template gives
// them; it ends with the toolkit's wxID_OK or wxID_CANCEL.
// Where windows.h came first, it names them already, with the same numbers.
#ifndef IDOK
enum DialogButtonId : int { IDOK = 1, IDCANCEL = 2, IDHELP = 9 };
#endif

class CFormatDefinitionDlg : public wxDialog {
 public:
  // Template 130, with no parent named: the toolkit makes the program's
  // main window, the sheet, its owner.
  CFormatDefinitionDlg();

  // Set before the dialog runs, in this order. The slots stay the caller's
  // and must outlive the dialog; the dialog only reads them.
  void SetSlots(const FieldSlots& slots, int16_t separate);
  void SetFormatName(const wxString& name);  // cut to 30 characters
  void SetFormatIndex(int32_t row);

  // After the dialog: the name under which a new row was stored, as stored;
  // none when nothing was stored under a new name.
  std::optional<wxString> GetNewFormatName() const;
  // The row edited, or the new row after storing under a new name.
  int32_t GetFormatIndex() const { return m_nFormatIndex; }

  // The dialog's exchange state, open like the page's: the controls bound
  // to their numbers and the values moved by TransferDataToWindow/FromWindow.
  wxButton* m_btnOK = nullptr;  // relabelled "Save" on the first change
  wxString m_strTitleTag;
  wxString m_strTitleSubfields;
  wxString m_strIssnTag;
  wxString m_strIssnSubfields;
  std::array<wxString, kMessageRows> m_strMsgTag;
  std::array<wxString, kMessageRows> m_strMsgSubfields;
  std::array<wxString, kMessageRows> m_strDivider;  // "Space" or "Linefeed"
  wxString m_strFormatName;
  wxCheckBox* m_chkSeparate = nullptr;
  wxCheckBox* m_chkFollow = nullptr;  // holdings follow their record; only with m_chkSeparate
  const FieldSlotGroup* m_pMsgSlots = nullptr;  // slots 1 to 5: message items 1 to 5
  const FieldSlotGroup* m_pIdSlots = nullptr;   // kTitleSlot and kIssnSlot
  int16_t m_nSeparate = 0;  // the holdings-link flag as handed in
  bool m_bChanged = false;  // the user changed a field
  bool m_bRenamed = false;  // the user changed the name
  int32_t m_nFormatIndex = 0;

 private:
  void DoDataExchange();
  void OnInitDialog(wxInitDialogEvent& event);
  void OnFieldChanged(wxCommandEvent& event);
  void OnSeparateClicked(wxCommandEvent& event);
  void OnNameChanged(wxCommandEvent& event);
  void OnHelpButton(wxCommandEvent& event);
  void OnHelpRequest(wxHelpEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  void MarkChanged();
  void ShowHelp();
  // Ends the dialog with `code`, modal or not.
  void Finish(int code);

  bool m_bFilling = false;  // the dialog fills its own fields: no change by the user
  std::optional<wxString> m_strStoredName;  // the name of a row stored under a new name

  wxDECLARE_EVENT_TABLE();
};

}  // namespace zeb::app
