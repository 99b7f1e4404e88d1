#include "marc_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <span>

#include "dialog_builder.h"
#include "engine_text.h"
#include "engine_calls.h"
#include "format_dialog.h"
#include "marc_rules.h"
#include "prompts.h"
#include "resource.h"
#include "sheet.h"
#include "string_table.h"
#include "templates/templates.h"
#include "zebconv_terms.h"

namespace zeb::app {

wxIMPLEMENT_DYNAMIC_CLASS(CMarcConvert, wxPanel);

wxBEGIN_EVENT_TABLE(CMarcConvert, wxPanel)
  EVT_INIT_DIALOG(CMarcConvert::OnInitDialog)
  EVT_BUTTON(IDC_BROWSE_INPUT, CMarcConvert::OnBrowseInput)
  EVT_BUTTON(IDC_BROWSE_OUTPUT, CMarcConvert::OnBrowseOutput)
  EVT_BUTTON(IDC_BROWSE_HOLDINGS, CMarcConvert::OnBrowseHoldings)
  EVT_BUTTON(IDC_LOG_FILE, CMarcConvert::OnLogFile)
  EVT_BUTTON(IDC_FORMAT_DEFINITION, CMarcConvert::OnFormatDefinition)
  EVT_BUTTON(IDC_CONVERT, CMarcConvert::OnConvert)
wxEND_EVENT_TABLE()

namespace {

int32_t KnownTypes(std::array<FormatEntry, ZEB_MAX_FORMATS>& rows) {
  return std::clamp<int32_t>(Engine().GetKnownTypes(rows.data()), 0, ZEB_MAX_FORMATS);
}

}  // namespace

bool CMarcConvert::Create(wxWindow* book) {
  if (!wxPanel::Create(book, wxID_ANY)) return false;
  BuildControls(this, kMarcConvertTemplate);
  DoDataExchange();
  InitDialog();
  return true;
}

CMarcConvert::~CMarcConvert() {
  // The engine keeps its callback after a run; it must not outlive the page.
  if (m_ctlLog) Engine().OutputToScreen(0, nullptr);
}

void CMarcConvert::DoDataExchange() {
  m_ctlLog = wxStaticCast(FindWindow(IDC_PROGRESS), wxTextCtrl);
  m_ctlFormat = wxStaticCast(FindWindow(IDC_FORMAT_LIST), wxChoice);
  m_btnFormatDef = wxStaticCast(FindWindow(IDC_FORMAT_DEFINITION), wxButton);
  m_ctlOutput = wxStaticCast(FindWindow(IDC_OUTPUT_FILE), wxTextCtrl);
  m_ctlInput = wxStaticCast(FindWindow(IDC_INPUT_FILE), wxTextCtrl);
  m_ctlRecover = wxStaticCast(FindWindow(IDC_RECOVER), wxCheckBox);
  m_ctlCharset = wxStaticCast(FindWindow(IDC_CHARSET), wxChoice);
  m_ctlHoldings = wxStaticCast(FindWindow(IDC_HOLDINGS_FILE), wxTextCtrl);
  BindText(this, IDC_INTERVAL, &m_strInterval);
  BindText(this, IDC_INPUT_FILE, &m_strInputFile);
  BindText(this, IDC_OUTPUT_FILE, &m_strOutputFile);
  BindText(this, IDC_HOLDINGS_FILE, &m_strHoldingsFile);
}

void CMarcConvert::OnInitDialog(wxInitDialogEvent&) {
  m_strInputFile.clear();
  m_strOutputFile.clear();
  m_strHoldingsFile.clear();
  m_strInterval = "0";
  TransferDataToWindow();

  m_nFormats = KnownTypes(m_formats);
  for (int32_t i = 0; i < m_nFormats; ++i)
    InsertSorted(m_ctlFormat, FromEngineText(rules::FormatEntryName(m_formats[i])), i);
  // The list is sorted: this is the alphabetically first name, not row 0.
  if (!m_ctlFormat->IsEmpty()) m_ctlFormat->SetSelection(0);

  // Entry n is the setting of value n; the first, the records' own bytes,
  // is what every conversion wrote before there was a choice.
  m_ctlCharset->Clear();
  for (const char* choice : kCharsetChoices) m_ctlCharset->Append(wxString::FromUTF8(choice));
  m_ctlCharset->SetSelection(ZEB_CHARSET_AS_READ);
}

std::optional<wxString> CMarcConvert::BrowseFile(int patternId, int filterNameId, int titleId, bool save) {
  return CurrentPrompts().ChooseFile(this, ZebFileRequest(patternId, filterNameId, titleId, save));
}

int32_t CMarcConvert::SelectedFormatRow() const {
  const int selection = m_ctlFormat->GetSelection();
  // With the engine's table never empty there is always a selection; row 0
  // is the one row every table has.
  return selection == wxNOT_FOUND ? 0 : static_cast<int32_t>(ItemData(m_ctlFormat, selection));
}

void CMarcConvert::OnBrowseInput(wxCommandEvent&) {
  TransferDataFromWindow();
  if (std::optional<wxString> path = ChooseExistingFile(
          this, ZebFileRequest(IDS_ALL_FILES_PATTERN, IDS_MARC_FILES, IDS_SELECT_MARC_INPUT, false)))
    m_ctlInput->SetValue(*path);
}

void CMarcConvert::OnBrowseHoldings(wxCommandEvent&) {
  TransferDataFromWindow();
  if (std::optional<wxString> path = ChooseExistingFile(
          this, ZebFileRequest(IDS_ALL_FILES_PATTERN, IDS_MARC_FILES, IDS_SELECT_HOLDINGS_INPUT, false)))
    m_ctlHoldings->SetValue(*path);
}

void CMarcConvert::OnBrowseOutput(wxCommandEvent&) {
  TransferDataFromWindow();
  std::optional<wxString> path = BrowseFile(IDS_ALL_FILES_PATTERN, IDS_ALL_FILES, IDS_SPECIFY_OUTPUT, true);
  if (!path) return;
  m_ctlOutput->SetValue(*path);
  TransferDataFromWindow();
  if (CConvertSheet* sheet = SheetOf(this)) sheet->m_strAsciiFile = m_strOutputFile;
}

void CMarcConvert::OnLogFile(wxCommandEvent&) {
  std::optional<wxString> path = BrowseFile(IDS_ALL_FILES_PATTERN, IDS_LOG_FILES, IDS_SPECIFY_LOG, true);
  if (path) m_pLogFile = *path;
}

void CMarcConvert::OnFormatDefinition(wxCommandEvent&) {
  const int selection = m_ctlFormat->GetSelection();
  if (selection == wxNOT_FOUND) return;
  const auto row = static_cast<int32_t>(ItemData(m_ctlFormat, selection));
  m_nFormats = KnownTypes(m_formats);
  if (row < 0 || row >= m_nFormats) return;
  rules::FillIdSlots(m_formats[static_cast<size_t>(row)], m_slots.ids);
  Engine().GetMessageDetails(m_messages.data());
  const auto rowSpecs =
      std::span<const MessageFieldSpec>(m_messages).subspan(static_cast<size_t>(row) * ZEB_SPEC_SLOTS);
  rules::FillMessageSlots(rowSpecs.first<ZEB_SPEC_SLOTS>(), m_slots.messages);

  CFormatDefinitionDlg dialog;
  dialog.SetSlots(m_slots, m_formats[static_cast<size_t>(row)].holdingsLink);
  dialog.SetFormatName(m_ctlFormat->GetString(selection));
  dialog.SetFormatIndex(row);
  if (dialog.ShowModal() != wxID_OK) return;
  // A name comes back only when the engine stored a new row under it, so
  // every entry's item data stays a row the engine has.
  if (std::optional<wxString> name = dialog.GetNewFormatName())
    m_ctlFormat->SetSelection(InsertSorted(m_ctlFormat, *name, dialog.GetFormatIndex()));
}

void CMarcConvert::OnConvert(wxCommandEvent&) {
  TransferDataFromWindow();
  if (!FileStatusReadable(m_strInputFile)) {
    ZebMessageBox(this, IDS_NEED_INPUT);
    return;
  }
  if (m_strOutputFile.empty()) {
    ZebMessageBox(this, IDS_NEED_OUTPUT);
    return;
  }
  CConvertSheet* sheet = SheetOf(this);
  const wxString before = sheet ? sheet->m_strAsciiFile : wxString();
  if (sheet) sheet->m_strAsciiFile = m_strOutputFile;
  const size_t logBefore = m_strLog.size();
  Engine().OutputToScreen(reinterpret_cast<intptr_t>(this), &CMarcConvert::OutputCallback);

  const std::string input = FileSystemName(m_strInputFile);
  const std::string output = FileSystemName(m_strOutputFile);
  const std::optional<std::string> log = m_pLogFile ? std::optional(FileSystemName(*m_pLogFile)) : std::nullopt;
  const std::string interval = m_strInterval.utf8_string();
  // An empty holdings field is a run on one file; a name the engine cannot
  // open is its to report.
  const std::string holdings = m_strHoldingsFile.empty() ? std::string() : FileSystemName(m_strHoldingsFile);
  // The engine's own wait cursor shows nothing here.
  wxBusyCursor busy;
  ConvertOptions options =
      ConvertRequest(SelectedFormatRow(), input.c_str(), output.c_str(), log ? log->c_str() : nullptr,
                     interval.c_str(), m_ctlRecover->IsChecked() ? ZEB_CONVERT_RECOVER : 0,
                     static_cast<uint32_t>(std::max(m_ctlCharset->GetSelection(), 0)));
  options.holdingsPath = holdings.empty() ? nullptr : holdings.c_str();
  Engine().ConvertEx(&options);
  // A refused run wrote nothing there, and the name may be the input's own:
  // the second stage keeps what it had, but never that name.
  if (sheet && RunRefused(std::string_view(m_strLog).substr(logBefore)))
    sheet->m_strAsciiFile = before == m_strOutputFile ? wxString() : before;
}

int32_t CMarcConvert::OutputCallback(const char* text, intptr_t context) {
  if (text && context) reinterpret_cast<CMarcConvert*>(context)->AppendLog(text);
  return 1;
}

void CMarcConvert::AppendLog(std::string_view message) {
  const bool afterCarriageReturn = !m_strLog.empty() && m_strLog.back() == '\r';
  m_strLog.append(message);
  m_strLogShown += LogDisplayText(message, afterCarriageReturn);
  m_ctlLog->ChangeValue(m_strLogShown);
  m_ctlLog->ShowPosition(m_ctlLog->GetLastPosition());
}

}  // namespace zeb::app
