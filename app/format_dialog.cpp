#include "format_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include "dialog_builder.h"
#include "engine_text.h"
#include "engine_calls.h"
#include "help.h"
#include "marc_rules.h"
#include "prompts.h"
#include "resource.h"
#include "string_table.h"
#include "templates/templates.h"

namespace zeb::app {

namespace {

constexpr int kMessageTagLast = IDC_MESSAGE_TAG_1 + 2 * kMessageRows - 1;  // the last subfields field
constexpr int kDividerLast = IDC_DIVIDER_1 + kMessageRows - 1;

int MessageTagId(int row) { return IDC_MESSAGE_TAG_1 + 2 * row; }
int MessageSubfieldsId(int row) { return IDC_MESSAGE_SUBFIELDS_1 + 2 * row; }
int DividerId(int row) { return IDC_DIVIDER_1 + row; }

const FieldSlotGroup kNoSlots{};

}  // namespace

wxBEGIN_EVENT_TABLE(CFormatDefinitionDlg, wxDialog)
  EVT_INIT_DIALOG(CFormatDefinitionDlg::OnInitDialog)
  EVT_TEXT(IDC_TITLE_TAG, CFormatDefinitionDlg::OnFieldChanged)
  EVT_TEXT(IDC_TITLE_SUBFIELDS, CFormatDefinitionDlg::OnFieldChanged)
  EVT_TEXT(IDC_ISSN_TAG, CFormatDefinitionDlg::OnFieldChanged)
  EVT_TEXT(IDC_ISSN_SUBFIELDS, CFormatDefinitionDlg::OnFieldChanged)
  EVT_COMMAND_RANGE(IDC_MESSAGE_TAG_1, kMessageTagLast, wxEVT_TEXT, CFormatDefinitionDlg::OnFieldChanged)
  EVT_COMMAND_RANGE(IDC_DIVIDER_1, kDividerLast, wxEVT_CHOICE, CFormatDefinitionDlg::OnFieldChanged)
  EVT_CHECKBOX(IDC_SEPARATE_HOLDINGS, CFormatDefinitionDlg::OnSeparateClicked)
  EVT_CHECKBOX(IDC_HOLDINGS_FOLLOW, CFormatDefinitionDlg::OnFieldChanged)
  EVT_TEXT(IDC_FORMAT_NAME, CFormatDefinitionDlg::OnNameChanged)
  EVT_BUTTON(IDHELP, CFormatDefinitionDlg::OnHelpButton)
  EVT_HELP(wxID_ANY, CFormatDefinitionDlg::OnHelpRequest)
  EVT_CHAR_HOOK(CFormatDefinitionDlg::OnCharHook)
  EVT_BUTTON(IDOK, CFormatDefinitionDlg::OnOK)
  EVT_BUTTON(IDCANCEL, CFormatDefinitionDlg::OnCancel)
wxEND_EVENT_TABLE()

CFormatDefinitionDlg::CFormatDefinitionDlg()
    : wxDialog(nullptr, wxID_ANY, wxString::FromUTF8(kFormatDefinitionTemplate.caption), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
  BuildControls(this, kFormatDefinitionTemplate);
  SetClientSize(ConvertDialogToPixels(wxSize(kFormatDefinitionTemplate.width, kFormatDefinitionTemplate.height)));
  // Escape and the close box press Cancel; Enter presses the default button, OK.
  SetAffirmativeId(IDOK);
  SetEscapeId(IDCANCEL);
  DoDataExchange();
}

void CFormatDefinitionDlg::SetSlots(const FieldSlots& slots, int16_t separate) {
  m_pMsgSlots = &slots.messages;
  m_pIdSlots = &slots.ids;
  m_nSeparate = separate;
}

void CFormatDefinitionDlg::SetFormatName(const wxString& name) { m_strFormatName = name.Left(ZEB_NAME_WIDTH); }

void CFormatDefinitionDlg::SetFormatIndex(int32_t row) { m_nFormatIndex = row; }

std::optional<wxString> CFormatDefinitionDlg::GetNewFormatName() const {
  if (!m_bChanged || !m_bRenamed) return std::nullopt;
  return m_strStoredName;
}

void CFormatDefinitionDlg::DoDataExchange() {
  m_btnOK = wxStaticCast(FindWindow(IDOK), wxButton);
  BindText(this, IDC_TITLE_TAG, &m_strTitleTag);
  BindText(this, IDC_TITLE_SUBFIELDS, &m_strTitleSubfields);
  BindText(this, IDC_ISSN_TAG, &m_strIssnTag);
  BindText(this, IDC_ISSN_SUBFIELDS, &m_strIssnSubfields);
  for (int row = 0; row < kMessageRows; ++row) {
    BindText(this, MessageTagId(row), &m_strMsgTag[static_cast<size_t>(row)]);
    BindText(this, MessageSubfieldsId(row), &m_strMsgSubfields[static_cast<size_t>(row)]);
    // A list's member is the text of its selected entry.
    FindWindow(DividerId(row))->SetValidator(wxGenericValidator(&m_strDivider[static_cast<size_t>(row)]));
  }
  BindText(this, IDC_FORMAT_NAME, &m_strFormatName);
  m_chkSeparate = wxStaticCast(FindWindow(IDC_SEPARATE_HOLDINGS), wxCheckBox);
  m_chkFollow = wxStaticCast(FindWindow(IDC_HOLDINGS_FOLLOW), wxCheckBox);
}

void CFormatDefinitionDlg::OnInitDialog(wxInitDialogEvent&) {
  const FieldSlotGroup& ids = m_pIdSlots ? *m_pIdSlots : kNoSlots;
  m_strTitleTag = rules::TagText(ids[rules::kTitleSlot].tag);
  m_strIssnTag = rules::TagText(ids[rules::kIssnSlot].tag);
  const rules::MessageRows rows = rules::RowsFromSlots(m_pMsgSlots ? *m_pMsgSlots : kNoSlots);
  for (size_t row = 0; row < rows.size(); ++row) {
    m_strMsgTag[row] = wxString::FromUTF8(rows[row].tag);
    m_strMsgSubfields[row] = wxString::FromUTF8(rows[row].codes);
    m_strDivider[row] = rules::DividerName(rows[row].divider);
  }
  m_strTitleSubfields = wxString::FromUTF8(rules::SlotText(ids[rules::kTitleSlot])).Left(ZEB_SUBFIELD_WIDTH);
  m_strIssnSubfields = wxString::FromUTF8(rules::SlotText(ids[rules::kIssnSlot])).Left(ZEB_SUBFIELD_WIDTH);

  // The lists are sorted: each shows "Linefeed" above "Space".
  for (int row = 0; row < kMessageRows; ++row) {
    auto* list = wxStaticCast(FindWindow(DividerId(row)), wxChoice);
    list->Clear();
    InsertSorted(list, rules::DividerName(rules::Divider::Space), 0);
    InsertSorted(list, rules::DividerName(rules::Divider::Linefeed), 0);
  }
  m_chkSeparate->SetValue(m_nSeparate != 0);
  m_chkFollow->SetValue(m_nSeparate == static_cast<int16_t>(rules::HoldingsLink::Follow));
  m_chkFollow->Enable(m_chkSeparate->IsChecked());

  // Setting a field's text reports it as changed; this is not the user's change.
  m_bFilling = true;
  TransferDataToWindow();
  m_bFilling = false;
}

void CFormatDefinitionDlg::MarkChanged() {
  m_bChanged = true;
  m_btnOK->SetLabel(LoadZebString(IDS_SAVE));
}

void CFormatDefinitionDlg::OnFieldChanged(wxCommandEvent&) {
  if (!m_bFilling) MarkChanged();
}

// Following is a way of coming in separate records: without them the second
// box is cleared as well as disabled, so that it never shows a choice that
// would not be stored.
void CFormatDefinitionDlg::OnSeparateClicked(wxCommandEvent& event) {
  if (!m_chkSeparate->IsChecked()) m_chkFollow->SetValue(false);
  m_chkFollow->Enable(m_chkSeparate->IsChecked());
  OnFieldChanged(event);
}

void CFormatDefinitionDlg::OnNameChanged(wxCommandEvent&) {
  if (m_bFilling) return;
  m_bRenamed = true;
  MarkChanged();
}

void CFormatDefinitionDlg::ShowHelp() { CurrentHelp().ShowContext(HELP_FORMAT_DEFINITION); }

void CFormatDefinitionDlg::OnHelpButton(wxCommandEvent&) { ShowHelp(); }

// Where the platform reports F1 as a help request.
void CFormatDefinitionDlg::OnHelpRequest(wxHelpEvent&) { ShowHelp(); }

// Every key pressed in the dialog passes here first; F1 is the dialog's own.
void CFormatDefinitionDlg::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_F1 && event.GetModifiers() == wxMOD_NONE) {
    ShowHelp();
    return;
  }
  event.Skip();
}

void CFormatDefinitionDlg::OnOK(wxCommandEvent&) {
  if (!TransferDataFromWindow()) return;
  if (!m_bChanged) {
    Finish(wxID_OK);
    return;
  }
  rules::MessageRows rows;
  for (size_t row = 0; row < rows.size(); ++row)
    rows[row] = rules::ReadRow(m_strMsgTag[row].utf8_string(), m_strMsgSubfields[row].utf8_string(),
                               m_strDivider[row].utf8_string());
  const FormatEntry entry = rules::BuildFormatEntry(
      {m_strFormatName.utf8_string(), m_strTitleTag.utf8_string(), m_strTitleSubfields.utf8_string(),
       m_strIssnTag.utf8_string(), m_strIssnSubfields.utf8_string(),
       rules::HoldingsLinkOf(m_chkSeparate->IsChecked(), m_chkFollow->IsChecked())});
  const rules::MessageSpecs specs = rules::BuildMessageSpecs(rows);
  // A new name makes a new row; otherwise the edited row is replaced, whichever it is.
  const int32_t row = m_bRenamed ? Engine().GetNextIndex() : m_nFormatIndex;
  // The engine says why a file could not be written (a folder of the
  // user's it could not make); the first page registers its own receiver
  // again before each run.
  std::string messages;
  Engine().OutputToScreen(reinterpret_cast<intptr_t>(&messages), &CollectEngineMessage);
  const int32_t saved = Engine().SaveFormat(row, &entry, specs.data());
  Engine().OutputToScreen(0, nullptr);
  if (saved != 1) {
    // Nothing was stored (the table is full, the file cannot be written, or
    // a text holds what the file cannot carry). The dialog stays open with
    // everything as typed, to be corrected or cancelled.
    wxString text = LoadZebString(IDS_FORMAT_NOT_SAVED);
    if (const wxString said = EngineMessageText(messages); !said.empty()) text += "\n\n" + said;
    CurrentPrompts().ShowMessage(this, text, ProgramName(), wxOK | wxICON_EXCLAMATION);
    return;
  }
  m_nFormatIndex = row;
  if (m_bRenamed) m_strStoredName = FromEngineText(rules::FormatEntryName(entry));
  Finish(wxID_OK);
}

void CFormatDefinitionDlg::OnCancel(wxCommandEvent&) { Finish(wxID_CANCEL); }

void CFormatDefinitionDlg::Finish(int code) {
  SetReturnCode(code);
  EndDialog(code);
}

}  // namespace zeb::app
