/*
 * Runs the holdings page. It builds its controls from template 106 and binds the text fields to
 * string members. The first time the page is shown, it fills those fields from the engine and from
 * the ASCII file the sheet remembers. The Browse handlers read the fields back before opening a
 * file dialog. Convert reads them, checks them with the rules module, builds the engine's
 * arguments and runs the engine while the program is disabled, then reports the result code and
 * any text the engine wrote.
 */
#include "torva_page.h"

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <string>
#include <string_view>

#include "dialog_builder.h"
#include "engine_calls.h"
#include "marc_rules.h"
#include "prompts.h"
#include "resource.h"
#include "sheet.h"
#include "string_table.h"
#include "templates/templates.h"

namespace zeb::app {

wxIMPLEMENT_DYNAMIC_CLASS(CTORVAGenerate, wxPanel);

// These numbers must match controls of template 106. IDC_BROWSE_FILTER shares 1061 with
// IDC_SEPARATE_HOLDINGS, which lives in the format dialog's own window.
wxBEGIN_EVENT_TABLE(CTORVAGenerate, wxPanel)
  EVT_BUTTON(IDC_BROWSE_INPUT, CTORVAGenerate::OnBrowseInput)
  EVT_BUTTON(IDC_BROWSE_FIXUP, CTORVAGenerate::OnBrowseFixup)
  EVT_BUTTON(IDC_BROWSE_FILTER, CTORVAGenerate::OnBrowseFilter)
  EVT_CHECKBOX(IDC_USE_FILTER, CTORVAGenerate::OnUseFilter)
  EVT_BUTTON(IDC_TORVA_CONVERT, CTORVAGenerate::OnConvert)
wxEND_EVENT_TABLE()

namespace {

// A null pointer from the engine becomes an empty view, so the field shows empty text.
std::string_view EngineText(const char* text) { return text ? std::string_view(text) : std::string_view(); }

}  // namespace

bool CTORVAGenerate::Create(wxWindow* book) {
  if (!wxPanel::Create(book, wxID_ANY)) return false;
  BuildControls(this, kTorvaGenerateTemplate);
  // Must follow BuildControls: DoDataExchange finds the controls by number, and before they exist
  // there is nothing to find.
  DoDataExchange();
  // The fields are filled when the user first turns to this page, so that
  // the input file is the one the first page named by then.
  m_book = dynamic_cast<wxBookCtrlBase*>(book);
  if (m_book) {
    // Bound on the book, which sends the change; the destructor unbinds it so the book does not
    // call a destroyed page.
    m_book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &CTORVAGenerate::OnPageChanged, this);
  } else {
    OnInitDialog();  // not on a sheet: shown with its parent
  }
  return true;
}

CTORVAGenerate::~CTORVAGenerate() {
  // Only when Create found a book; a page on a plain parent bound nothing.
  if (m_book) m_book->Unbind(wxEVT_BOOKCTRL_PAGE_CHANGED, &CTORVAGenerate::OnPageChanged, this);
}

const char* CTORVAGenerate::Caption() { return kTorvaGenerateTemplate.caption; }

// Looks up four controls for direct use and ties seven fields to members. The members change only
// on TransferDataToWindow and TransferDataFromWindow, so a handler must transfer before it reads
// them.
void CTORVAGenerate::DoDataExchange() {
  m_ctlInput = wxStaticCast(FindWindow(IDC_INPUT_FILE), wxTextCtrl);
  m_ctlFixups = wxStaticCast(FindWindow(IDC_FIXUP_FILES), wxTextCtrl);
  m_ctlFilterName = wxStaticCast(FindWindow(IDC_FILTER_NAME), wxTextCtrl);
  m_ctlUseFilter = wxStaticCast(FindWindow(IDC_USE_FILTER), wxCheckBox);
  BindText(this, IDC_INPUT_FILE, &m_strInputFile);
  BindText(this, IDC_OUTPUT_FILE, &m_strOutputDir);
  BindText(this, IDC_FIXUP_FILES, &m_strFixupFiles);
  BindText(this, IDC_DELIMITER, &m_strDelimiter);
  BindText(this, IDC_DEFAULT_MESSAGE, &m_strDefaultMessage);
  BindText(this, IDC_PRECEDING_TEXT, &m_strPrecedingText);
  BindText(this, IDC_FILTER_NAME, &m_strFilterName);
}

void CTORVAGenerate::OnPageChanged(wxBookCtrlEvent& event) {
  // Skip lets the book's other handlers still see the change.
  event.Skip();
  // The event object test passes over page changes that reach this handler from any window other
  // than m_book. Only the first arrival on this page fills the fields, so returning later keeps
  // what the user typed.
  if (!m_initialised && event.GetEventObject() == m_book && m_book->GetCurrentPage() == this) OnInitDialog();
}

void CTORVAGenerate::OnInitDialog() {
  m_initialised = true;
  // The engine keeps these texts; the page takes copies.
  const std::string_view defaultMessage = EngineText(Engine().GetOverrideMessageText());
  const std::string_view preceding = EngineText(Engine().GetPrecedingMessageText());
  m_strDefaultMessage = FromEngineText(defaultMessage);
  m_defaultMessageEncoding = EngineTextEncoding(defaultMessage);
  m_strPrecedingText = FromEngineText(preceding);
  m_precedingEncoding = EngineTextEncoding(preceding);
  // The filter name keeps no encoding: it goes back through FileSystemName like the other file
  // names.
  m_strFilterName = FromEngineText(EngineText(Engine().GetFilterScriptName()));
  // This also pushes m_strInputFile, which is set only below, so the input control is set directly
  // afterwards.
  TransferDataToWindow();

  // Off a sheet, the member keeps whatever it already held.
  if (CConvertSheet* sheet = SheetOf(this)) m_strInputFile = sheet->m_strAsciiFile;
  m_ctlInput->SetValue(m_strInputFile);
  // The box starts at the rules' default, not at an engine setting; ApplyFilterRule then matches
  // the filter controls to it.
  m_ctlUseFilter->SetValue(rules::kFilterByDefault);
  ApplyFilterRule();
}

void CTORVAGenerate::ApplyFilterRule() {
  const bool use = m_ctlUseFilter->IsChecked();
  FindWindow(IDC_BROWSE_FILTER)->Enable(use);
  m_ctlFilterName->Enable(use);
}

// The three numbers are string ids: the wildcard, its description and the dialog title. `current`
// is split so the dialog opens where the field already points.
std::optional<wxString> CTORVAGenerate::BrowseExisting(int patternId, int filterNameId, int titleId,
                                                        const wxString& current) {
  FileRequest request = ZebFileRequest(patternId, filterNameId, titleId, false);
  const DialogStart start = SplitForDialog(current);
  request.initialDirectory = start.directory;
  request.initialFile = start.file;
  return ChooseExistingFile(this, request);
}

void CTORVAGenerate::OnBrowseInput(wxCommandEvent&) {
  // Read back first, so the dialog starts from what is typed now; the chosen name goes only to the
  // control until the next transfer.
  TransferDataFromWindow();
  if (std::optional<wxString> path =
          BrowseExisting(IDS_ALL_FILES_PATTERN, IDS_ALL_FILES, IDS_SELECT_INPUT, m_strInputFile))
    m_ctlInput->SetValue(*path);
}

void CTORVAGenerate::OnBrowseFixup(wxCommandEvent&) {
  TransferDataFromWindow();
  // Starts from the last of the ";"-separated names and writes back AppendFixup's result of the
  // old list and the new name, so the list grows one Browse at a time.
  if (std::optional<wxString> path =
          BrowseExisting(IDS_ALL_FILES_PATTERN, IDS_ALL_FILES, IDS_SELECT_FIXUP, LastFixup(m_strFixupFiles)))
    m_ctlFixups->SetValue(AppendFixup(m_strFixupFiles, *path));
}

void CTORVAGenerate::OnBrowseFilter(wxCommandEvent&) {
  TransferDataFromWindow();
  // Like input, but limited to the Perl script pattern.
  if (std::optional<wxString> path =
          BrowseExisting(IDS_PERL_PATTERN, IDS_PERL_SCRIPTS, IDS_SELECT_FILTER, m_strFilterName))
    m_ctlFilterName->SetValue(*path);
}

void CTORVAGenerate::OnUseFilter(wxCommandEvent&) { ApplyFilterRule(); }

void CTORVAGenerate::OnConvert(wxCommandEvent&) {
  // Everything below reads the members, so the fields are read back first.
  TransferDataFromWindow();
  // File names go through FileSystemName, the delimiter as plain UTF-8, and the messages in the
  // encoding they were read in; the check box has no member, so it is read from its control.
  rules::TorvaEntries entries{FileSystemName(m_strInputFile),
                              FileSystemName(m_strOutputDir),
                              FileSystemName(m_strFixupFiles),
                              m_strDelimiter.utf8_string(),
                              ToEngineText(m_strDefaultMessage, m_defaultMessageEncoding),
                              ToEngineText(m_strPrecedingText, m_precedingEncoding),
                              FileSystemName(m_strFilterName),
                              m_ctlUseFilter->IsChecked()};
  // A nonzero id names the refusal found, with files tested by FileStatusReadable; one message is
  // shown and nothing runs.
  if (const int refusal = RefusalMessageId(rules::FirstRefusal(entries, &rules::FileStatusReadable))) {
    ZebMessageBox(this, refusal);
    return;
  }
  // The load files go beside the program unless told otherwise; the field
  // itself stays empty, so the next run decides again.
  if (m_strOutputDir.empty()) m_strOutputDir = FolderOf(wxStandardPaths::Get().GetExecutablePath());
  // Only the output folder is refreshed, since it is the only value changed after the check.
  entries.outputDirectory = FileSystemName(m_strOutputDir);
  const rules::TorvaArguments arguments = rules::BuildArguments(entries);

  int32_t result = 0;
  std::string messages;
  {
    // The call lasts until the user has dismissed the window of the run.
    // Clicks and keys given to the program meanwhile are dropped rather than
    // acted on afterwards: no second run starts behind the user's back.
    wxWindowDisabler disabled;
    wxBusyCursor busy;
    // The first page registers its own receiver again before each run.
    Engine().OutputToScreen(reinterpret_cast<intptr_t>(&messages), &CollectEngineMessage);
    // The delimiter is the one optional argument: with none given, the engine gets a null pointer,
    // not an empty string.
    result = Engine().GenerateTORVAFiles(arguments.input.c_str(), arguments.outputDirectory.c_str(),
                                         arguments.fixups.c_str(), arguments.filter.c_str(),
                                         arguments.defaultMessage.c_str(), arguments.precedingText.c_str(),
                                         arguments.delimiter ? arguments.delimiter->c_str() : nullptr);
    // The receiver is removed as soon as the run returns, so later engine output no longer lands
    // in `messages`.
    Engine().OutputToScreen(0, nullptr);
    // Handles the events queued during the run while the disabler still stands, so they are
    // dropped.
    wxTheApp->Yield(true);
  }
  // The console window of the run has closed: the program comes back to the
  // front and says how the run ended.
  if (wxWindow* top = wxGetTopLevelParent(this)) top->Raise();
  // 0 means the run succeeded.
  const int messageId = ResultMessageId(result);
  if (messageId == 0) {
    CurrentPrompts().ShowMessage(this, LoadZebString(IDS_LOAD_COMPLETE), ProgramName(), wxOK | wxICON_INFORMATION);
    return;
  }
  wxString text = LoadZebString(messageId);
  // A result with no string of its own shows as the word Error and its number, such as "Error 7".
  if (text.empty()) text = wxString::Format("%s %d", LoadZebString(IDS_ERROR), result);
  // The engine's own text follows after a blank line; nothing is added when it wrote none.
  if (const wxString said = EngineMessageText(messages); !said.empty()) text += "\n\n" + said;
  // Failures are titled Error, not with the program's name.
  CurrentPrompts().ShowMessage(this, text, LoadZebString(IDS_ERROR), wxOK | wxICON_EXCLAMATION);
}

}  // namespace zeb::app
