#include "marc_page.h"

#include <wx/button.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
#include <span>

#include "dialog_builder.h"
#include "engine_text.h"
#include "engine_calls.h"
#include "format_dialog.h"
#include "marc_rules.h"
#include "problems_dialog.h"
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
  EVT_BUTTON(IDC_SHOW_PROBLEMS, CMarcConvert::OnShowProblems)
  EVT_BUTTON(IDC_OPEN_OUTPUT_FOLDER, CMarcConvert::OnOpenOutputFolder)
wxEND_EVENT_TABLE()

namespace {

// A file dropped from the file manager fills one of the page's file
// fields: the first file of those dropped. Nothing is taken while a run
// goes, as nothing is typed then.
class FileFieldDrop final : public wxFileDropTarget {
 public:
  FileFieldDrop(CMarcConvert* page, wxTextCtrl* field) : m_page(page), m_field(field) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    if (files.empty() || m_page->RunUnderway()) return false;
    m_field->SetValue(files[0]);
    m_field->SetInsertionPointEnd();
    return true;
  }

 private:
  CMarcConvert* m_page;
  wxTextCtrl* m_field;
};

int32_t KnownTypes(std::array<FormatEntry, ZEB_MAX_FORMATS>& rows) {
  return std::clamp<int32_t>(Engine().GetKnownTypes(rows.data()), 0, ZEB_MAX_FORMATS);
}

}  // namespace

bool CMarcConvert::Create(wxWindow* book) {
  if (!wxPanel::Create(book, wxID_ANY)) return false;
  BuildControls(this, kMarcConvertTemplate);
  m_templateSize = GetSize();
  for (wxWindow* child : GetChildren()) m_templateRects.emplace_back(child, child->GetRect());
  Bind(wxEVT_SIZE, &CMarcConvert::OnSize, this);
  DoDataExchange();
  // Each file field takes a file dropped on it; the rest of the page fills Input.
  for (wxTextCtrl* field : {m_ctlInput, m_ctlOutput, m_ctlHoldings}) field->SetDropTarget(new FileFieldDrop(this, field));
  SetDropTarget(new FileFieldDrop(this, m_ctlInput));
  InitDialog();
  return true;
}

CMarcConvert::~CMarcConvert() {
  // The worker calls back into the page until it ends; a page that goes
  // stops its run first.
  CancelRun();
  if (m_worker.joinable()) m_worker.join();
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
  m_ctlGauge = wxStaticCast(FindWindow(IDC_READ_GAUGE), wxGauge);
  m_ctlRate = wxStaticCast(FindWindow(IDC_READ_RATE), wxStaticText);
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
  // Nothing to show before a run.
  FindWindow(IDC_SHOW_PROBLEMS)->Disable();
  FindWindow(IDC_OPEN_OUTPUT_FOLDER)->Disable();
}

std::optional<wxString> CMarcConvert::BrowseFile(const char* key, int patternId, int filterNameId, int titleId,
                                                 bool save) {
  FileRequest request = ZebFileRequest(patternId, filterNameId, titleId, save);
  request.initialDirectory = m_folders[key];
  std::optional<wxString> path =
      save ? CurrentPrompts().ChooseFile(this, request) : ChooseExistingFile(this, request);
  if (path) m_folders[key] = wxFileName(*path).GetPath();
  return path;
}

namespace {

constexpr const char* kFolderKeys[] = {"Input", "Output", "Holdings", "Log"};

}  // namespace

void CMarcConvert::LoadSettings(const wxConfigBase& config) {
  wxString format;
  if (config.Read("Format", &format)) {
    // A format since deleted leaves today's default, the first entry.
    if (const int found = m_ctlFormat->FindString(format, true); found != wxNOT_FOUND) m_ctlFormat->SetSelection(found);
  }
  long charset = 0;
  if (config.Read("Characters", &charset) && charset >= 0 && charset < static_cast<long>(m_ctlCharset->GetCount()))
    m_ctlCharset->SetSelection(static_cast<int>(charset));
  bool recover = false;
  if (config.Read("GoOnPastDamage", &recover)) m_ctlRecover->SetValue(recover);
  wxString interval;
  if (config.Read("Intervening", &interval) && interval.find_first_not_of("0123456789") == wxString::npos) {
    m_strInterval = interval;
    wxStaticCast(FindWindow(IDC_INTERVAL), wxTextCtrl)->ChangeValue(interval);
  }
  for (const char* key : kFolderKeys) {
    wxString folder;
    if (config.Read(wxString("Folders/") + key, &folder)) m_folders[key] = folder;
  }
}

void CMarcConvert::SaveSettings(wxConfigBase& config) const {
  if (const int selection = m_ctlFormat->GetSelection(); selection != wxNOT_FOUND)
    config.Write("Format", m_ctlFormat->GetString(selection));
  config.Write("Characters", static_cast<long>(std::max(m_ctlCharset->GetSelection(), 0)));
  config.Write("GoOnPastDamage", m_ctlRecover->IsChecked());
  config.Write("Intervening", wxStaticCast(FindWindow(IDC_INTERVAL), wxTextCtrl)->GetValue());
  for (const auto& [key, folder] : m_folders)
    if (!folder.empty()) config.Write(wxString("Folders/") + wxString::FromUTF8(key), folder);
}

int32_t CMarcConvert::SelectedFormatRow() const {
  const int selection = m_ctlFormat->GetSelection();
  // With the engine's table never empty there is always a selection; row 0
  // is the one row every table has.
  return selection == wxNOT_FOUND ? 0 : static_cast<int32_t>(ItemData(m_ctlFormat, selection));
}

void CMarcConvert::OnBrowseInput(wxCommandEvent&) {
  TransferDataFromWindow();
  if (std::optional<wxString> path = BrowseFile("Input", IDS_ALL_FILES_PATTERN, IDS_MARC_FILES, IDS_SELECT_MARC_INPUT, false))
    m_ctlInput->SetValue(*path);
}

void CMarcConvert::OnBrowseHoldings(wxCommandEvent&) {
  TransferDataFromWindow();
  if (std::optional<wxString> path =
          BrowseFile("Holdings", IDS_ALL_FILES_PATTERN, IDS_MARC_FILES, IDS_SELECT_HOLDINGS_INPUT, false))
    m_ctlHoldings->SetValue(*path);
}

void CMarcConvert::OnBrowseOutput(wxCommandEvent&) {
  TransferDataFromWindow();
  std::optional<wxString> path = BrowseFile("Output", IDS_ALL_FILES_PATTERN, IDS_ALL_FILES, IDS_SPECIFY_OUTPUT, true);
  if (!path) return;
  m_ctlOutput->SetValue(*path);
  TransferDataFromWindow();
  if (CConvertSheet* sheet = SheetOf(this)) sheet->m_strAsciiFile = m_strOutputFile;
}

void CMarcConvert::OnLogFile(wxCommandEvent&) {
  std::optional<wxString> path = BrowseFile("Log", IDS_ALL_FILES_PATTERN, IDS_LOG_FILES, IDS_SPECIFY_LOG, true);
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
  if (RunUnderway()) {
    CancelRun();
    return;
  }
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
  m_asciiFileBeforeRun = sheet ? sheet->m_strAsciiFile : wxString();
  if (sheet) sheet->m_strAsciiFile = m_strOutputFile;
  m_logBeforeRun = m_strLog.size();
  Engine().OutputToScreen(reinterpret_cast<intptr_t>(this), &CMarcConvert::OutputCallback);

  RunRequest request;
  request.type = SelectedFormatRow();
  request.flags = m_ctlRecover->IsChecked() ? ZEB_CONVERT_RECOVER : 0;
  request.charset = static_cast<uint32_t>(std::max(m_ctlCharset->GetSelection(), 0));
  request.input = FileSystemName(m_strInputFile);
  request.output = FileSystemName(m_strOutputFile);
  if (m_pLogFile) request.log = FileSystemName(*m_pLogFile);
  request.interval = m_strInterval.utf8_string();
  // An empty holdings field is a run on one file; a name the engine cannot
  // open is its to report.
  if (!m_strHoldingsFile.empty()) request.holdings = FileSystemName(m_strHoldingsFile);
  StartRun(std::move(request));
}

void CMarcConvert::StartRun(RunRequest request) {
  EnableInputs(false);
  m_cancelRequest = 0;
  wxWindow* convert = FindWindow(IDC_CONVERT);
  m_convertLabel = convert->GetLabel();
  convert->SetLabel("Cancel");
  m_ctlGauge->SetValue(0);
  m_ctlRate->SetLabel(wxString());
  m_runStarted = std::chrono::steady_clock::now();
  m_problems.clear();
  m_outputOfRun = m_strOutputFile;
  // The engine serves one call at a time and keeps the texts it is given
  // only for the call: the worker owns them until the call has returned.
  m_worker = std::thread([this, request = std::move(request)] {
    ConvertOptions options =
        ConvertRequest(request.type, request.input.c_str(), request.output.c_str(),
                       request.log ? request.log->c_str() : nullptr, request.interval.c_str(), request.flags,
                       request.charset);
    options.holdingsPath = request.holdings.empty() ? nullptr : request.holdings.c_str();
    options.cancel = &m_cancelRequest;
    options.readProgress = &CMarcConvert::ReadProgressCallback;
    options.readProgressValue = reinterpret_cast<intptr_t>(this);
    options.recordProblem = &CMarcConvert::RecordProblemCallback;
    options.recordProblemValue = reinterpret_cast<intptr_t>(this);
    Engine().ConvertEx(&options);
    // After every message of the run in the window's queue.
    CallAfter(&CMarcConvert::OnRunEnded);
  });
}

void CMarcConvert::OnRunEnded() {
  if (m_worker.joinable()) m_worker.join();
  EnableInputs(true);
  FindWindow(IDC_CONVERT)->SetLabel(m_convertLabel);
  FindWindow(IDC_SHOW_PROBLEMS)->Enable(!m_problems.empty());
  FindWindow(IDC_OPEN_OUTPUT_FOLDER)->Enable(wxFileName::FileExists(m_outputOfRun));
  // A refused run wrote nothing there, and the name may be the input's own:
  // the second stage keeps what it had, but never that name.
  CConvertSheet* sheet = SheetOf(this);
  if (sheet && RunRefused(std::string_view(m_strLog).substr(m_logBeforeRun)))
    sheet->m_strAsciiFile = m_asciiFileBeforeRun == m_strOutputFile ? wxString() : m_asciiFileBeforeRun;
}

void CMarcConvert::WaitForRun() {
  while (RunUnderway()) {
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
}

void CMarcConvert::OnSize(wxSizeEvent& event) {
  event.Skip();
  const wxSize size = GetClientSize();
  const int dx = std::max(0, size.GetWidth() - m_templateSize.GetWidth());
  const int dy = std::max(0, size.GetHeight() - m_templateSize.GetHeight());
  int below = 0;
  for (const auto& [window, rect] : m_templateRects)
    if (window->GetId() == IDC_PROGRESS) below = rect.GetBottom();
  for (const auto& [window, rect] : m_templateRects) {
    wxRect r = rect;
    switch (window->GetId()) {
      case IDC_PROGRESS:
        r.SetSize(r.GetSize() + wxSize(dx, dy));
        break;
      case IDC_READ_GAUGE:
      case IDC_READ_RATE:
        r.SetWidth(r.GetWidth() + dx);
        r.Offset(0, dy);
        break;
      case IDC_CONVERT:
        r.Offset(dx, dy);
        break;
      default:
        if (r.GetTop() > below) r.Offset(0, dy);
        break;
    }
    if (r != window->GetRect()) window->SetSize(r);
  }
}

void CMarcConvert::CancelRun() {
  if (RunUnderway()) m_cancelRequest = 1;
}

void CMarcConvert::EnableInputs(bool enable) {
  // The sheet's other pages too: their work would ask the engine, which
  // serves one call at a time.
  if (wxWindow* book = GetParent())
    for (wxWindow* other : book->GetChildren())
      if (other != this) other->Enable(enable);
  if (!enable) {
    m_disabledForRun.clear();
    for (wxWindow* child : GetChildren()) {
      // The progress box stays to be read and scrolled, and Convert to be pressed.
      const int id = child->GetId();
      if (id == IDC_PROGRESS || id == IDC_CONVERT || !child->IsEnabled()) continue;
      child->Disable();
      m_disabledForRun.push_back(child);
    }
    return;
  }
  for (wxWindow* child : m_disabledForRun) child->Enable();
  m_disabledForRun.clear();
}

void CMarcConvert::ReadProgressCallback(uint64_t bytesRead, uint64_t inputSize, int32_t records, intptr_t context) {
  auto* page = reinterpret_cast<CMarcConvert*>(context);
  page->CallAfter([page, bytesRead, inputSize, records] { page->ShowReadProgress(bytesRead, inputSize, records); });
}

void CMarcConvert::RecordProblemCallback(int32_t record, const char* controlNumber, const char* title, int32_t code,
                                         uint64_t offset, int32_t inHoldingsFile, intptr_t context) {
  auto* page = reinterpret_cast<CMarcConvert*>(context);
  page->CallAfter([page, row = rules::ProblemFromEngine(record, controlNumber, title, code, offset,
                                                        inHoldingsFile)] { page->m_problems.push_back(row); });
}

void CMarcConvert::OnShowProblems(wxCommandEvent&) {
  if (m_problems.empty()) return;
  CProblemsDlg dialog(this, m_problems);
  dialog.ShowModal();
}

void CMarcConvert::OnOpenOutputFolder(wxCommandEvent&) {
  if (m_outputOfRun.empty()) return;
  wxFileName output(m_outputOfRun);
  output.MakeAbsolute();
  CurrentPrompts().OpenFolder(output.GetPath());
}

void CMarcConvert::ShowReadProgress(uint64_t bytesRead, uint64_t inputSize, int32_t records) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_runStarted).count();
  const ReadProgressText shown = DescribeReadProgress(bytesRead, inputSize, records, seconds);
  m_ctlGauge->SetValue(shown.permille);
  m_ctlRate->SetLabel(shown.text);
}

int32_t CMarcConvert::OutputCallback(const char* text, intptr_t context) {
  if (!text || !context) return 1;
  auto* page = reinterpret_cast<CMarcConvert*>(context);
  // From the worker, the message goes through the window's queue, in order.
  if (wxThread::IsMain())
    page->AppendLog(text);
  else
    page->CallAfter([page, message = std::string(text)] { page->AppendLog(message); });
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
