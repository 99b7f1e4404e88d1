// CMarcConvert: the page "Convert MARC to ASCII". The user names a MARC file,
// an output file and optionally a log file, picks a format and starts the
// engine's conversion; the engine's messages collect in the progress box.
#pragma once

#include <wx/panel.h>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "field_slots.h"
#include "problem_list.h"
#include "zebconv.h"

class wxButton;
class wxConfigBase;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxStaticText;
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

  // The choices a user makes every time, kept from one session to the next
  // in `config` (the toolkit's own place for a program's settings): the
  // format by name (one no longer known leaves the first), the characters,
  // "Go on past damaged records", the intervening count and the last folder
  // of each file dialog.
  void LoadSettings(const wxConfigBase& config);
  void SaveSettings(wxConfigBase& config) const;

  // A conversion runs on the page's worker thread, from the press of
  // Convert until its end has been shown here. The window answers all the
  // while; the page's inputs are disabled, so nothing the user does meanwhile
  // waits to be acted on after the run.
  bool RunUnderway() const { return m_worker.joinable(); }
  // Processes events until the run underway, if any, has ended and its end
  // has been shown.
  void WaitForRun();
  // Asks the run underway, if any, to stop at its next record; Convert
  // reads "Cancel" while a run goes, and pressing it does this.
  void CancelRun();

  // The engine's reading progress, on the worker thread; `context` is the page.
  static void ReadProgressCallback(uint64_t bytesRead, uint64_t inputSize, int32_t records, intptr_t context);
  // The engine's record problems, on the worker thread; `context` is the page.
  static void RecordProblemCallback(int32_t record, const char* controlNumber, const char* title, int32_t code,
                                    uint64_t offset, int32_t inHoldingsFile, intptr_t context);
  // The record problems of the last run, in the order told; "Show
  // problems..." lists them.
  std::vector<rules::ProblemRow> m_problems;
  // Shows the share of the input read, the records per second and the time left.
  void ShowReadProgress(uint64_t bytesRead, uint64_t inputSize, int32_t records);

 private:
  void DoDataExchange();
  void OnInitDialog(wxInitDialogEvent& event);
  void OnBrowseInput(wxCommandEvent& event);
  void OnBrowseOutput(wxCommandEvent& event);
  void OnBrowseHoldings(wxCommandEvent& event);
  void OnLogFile(wxCommandEvent& event);
  void OnFormatDefinition(wxCommandEvent& event);
  void OnConvert(wxCommandEvent& event);
  void OnShowProblems(wxCommandEvent& event);
  void OnOpenOutputFolder(wxCommandEvent& event);

  // The file dialog `key` names ("Input", "Output", "Holdings", "Log"),
  // opened in the folder it last chose from, which it then remembers.
  std::optional<wxString> BrowseFile(const char* key, int patternId, int filterNameId, int titleId, bool save);
  // Row number of the selected format; row 0 when the list has no selection.
  int32_t SelectedFormatRow() const;

  // What one run is given, copied so that the worker owns it while it runs.
  struct RunRequest {
    int32_t type = 0;
    uint32_t flags = 0;
    uint32_t charset = 0;
    std::string input;
    std::string output;
    std::optional<std::string> log;
    std::string interval;
    std::string holdings;  // empty: none
  };
  void StartRun(RunRequest request);
  // On the user-interface thread, once the worker has ended: every message
  // it sent has been shown before.
  void OnRunEnded();
  // Disables the page's inputs for a run, or gives them back as they were.
  void EnableInputs(bool enable);
  // A page larger than its template gives the room to the progress box:
  // it grows both ways, the controls below it move down, the gauge widens
  // and Convert keeps to the bottom right corner.
  void OnSize(wxSizeEvent& event);

  wxString m_strLogShown;  // m_strLog as the progress box shows it
  wxGauge* m_ctlGauge = nullptr;
  wxStaticText* m_ctlRate = nullptr;
  std::thread m_worker;
  // Read by the engine on the worker's thread between records: not 0 stops the run.
  volatile int32_t m_cancelRequest = 0;
  wxString m_convertLabel;  // Convert's own label, given back after a run
  std::vector<wxWindow*> m_disabledForRun;  // the inputs that were enabled when the run started
  size_t m_logBeforeRun = 0;                // m_strLog's size when the run started
  wxString m_asciiFileBeforeRun;            // the sheet's ASCII file before the run
  wxString m_outputOfRun;                   // the output file of the last run
  std::chrono::steady_clock::time_point m_runStarted;
  std::map<std::string, wxString> m_folders;  // the last folder of each file dialog, by key
  wxSize m_templateSize;                         // the page's size as its template draws it
  std::vector<std::pair<wxWindow*, wxRect>> m_templateRects;  // each control's place there

  wxDECLARE_DYNAMIC_CLASS(CMarcConvert);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace zeb::app
