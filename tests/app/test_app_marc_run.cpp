// A conversion as the MARC-to-ASCII page runs it: on a thread of its own,
// with the window answering meanwhile; what the user may and may not do
// while it goes; its progress; the settings the page keeps from one session
// to the next; files dropped on the page; and a page made larger.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/fileconf.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "marc_rules.h"
#include "resource.h"
#include "scratch_folder.h"
#include "sheet_fixture.h"
#include "torva_page.h"

namespace zeb::app::testing {
namespace {

// A run the test holds inside the engine until it lets it go, or the page
// asks it to stop; the engine's messages follow.
class HeldRun {
 public:
  explicit HeldRun(FakeEngine& engine) {
    engine.duringRun = [this](const ConvertOptions& options) {
      m_options = options;
      m_entered = true;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!m_released && !(options.cancel && *options.cancel != 0) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      m_cancelled = options.cancel && *options.cancel != 0;
    };
  }
  ~HeldRun() { Release(); }
  void Release() { m_released = true; }
  bool Entered() const { return m_entered; }
  // The run ended because the page asked it to stop.
  bool Cancelled() const { return m_cancelled; }
  // The options of the held call; read once it has been entered.
  const ConvertOptions& Options() const { return m_options; }

 private:
  std::atomic<bool> m_entered{false};
  std::atomic<bool> m_released{false};
  std::atomic<bool> m_cancelled{false};
  ConvertOptions m_options{};
};

class MarcRun : public SheetTest {
 protected:
  void SetUp() override {
    engine.AddFormat("USMARC");
    engine.AddFormat("OCLC Serials Union List");
    OpenSheet();
    dir.Write("records.mrc", "00026     2200025   4500\x1e\x1d");
    Edit(IDC_INPUT_FILE)->SetValue(Name("records.mrc"));
    Edit(IDC_OUTPUT_FILE)->SetValue(Name("out.txt"));
    // Showing the sheet moves the page's values into its fields.
    page->TransferDataFromWindow();
  }
  void TearDown() override {
    // A run still held would keep the page's worker, and the test, waiting.
    held.Release();
    page->WaitForRun();
    SheetTest::TearDown();
  }
  // Starts a run that stays inside the engine until released.
  void StartHeldRun() {
    Press(page, IDC_CONVERT);
    for (int i = 0; i < 500 && !held.Entered(); ++i) Settle(1);
    ASSERT_TRUE(held.Entered()) << (prompts.messages.empty() ? wxString() : prompts.messages[0].text);
    ASSERT_TRUE(page->RunUnderway());
  }
  // Sends a key to the sheet as the keyboard does, through its key hook.
  void PressKey(int key) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.SetEventObject(sheet);
    sheet->ProcessWindowEvent(event);
  }

  wxTextCtrl* Edit(int id) { return wxStaticCast(page->FindWindow(id), wxTextCtrl); }
  wxWindow* Control(int id) { return page->FindWindow(id); }
  std::string Name(const std::string& file) const { return dir.dir() + file; }

  ScratchFolder dir;
  HeldRun held{engine};
};

TEST_F(MarcRun, ARunLeavesTheWindowAnsweringWithItsInputsDisabled) {
  engine.runMessages = {"Conversion underway. Please wait\r\n", "Errors 0 Warnings 0\r\n"};
  Control(IDC_INTERVAL)->Disable();  // disabled before: stays so after the run
  StartHeldRun();
  // The click has returned while the engine still works.
  EXPECT_EQ(page->m_strLog, "");
  EXPECT_EQ(Control(IDC_CONVERT)->GetLabel(), "Cancel");
  EXPECT_TRUE(Control(IDC_CONVERT)->IsEnabled());
  EXPECT_TRUE(Control(IDC_PROGRESS)->IsEnabled());
  for (int id : {IDC_INPUT_FILE, IDC_OUTPUT_FILE, IDC_HOLDINGS_FILE, IDC_BROWSE_INPUT, IDC_BROWSE_OUTPUT,
                 IDC_BROWSE_HOLDINGS, IDC_FORMAT_LIST, IDC_FORMAT_DEFINITION, IDC_LOG_FILE, IDC_INTERVAL, IDC_RECOVER,
                 IDC_CHARSET})
    EXPECT_FALSE(Control(id)->IsEnabled()) << id;

  // The other page can be looked at, but not used: its work would ask the engine too.
  wxWindow* other = sheet->GetBookCtrl()->GetPage(1);
  EXPECT_FALSE(other->IsEnabled());

  held.Release();
  page->WaitForRun();
  EXPECT_EQ(page->m_strLog, "Conversion underway. Please wait\r\nErrors 0 Warnings 0\r\n");
  EXPECT_EQ(Control(IDC_CONVERT)->GetLabel(), "Convert MARC to ASCII");
  for (int id : {IDC_INPUT_FILE, IDC_OUTPUT_FILE, IDC_BROWSE_INPUT, IDC_FORMAT_LIST, IDC_RECOVER, IDC_CHARSET})
    EXPECT_TRUE(Control(id)->IsEnabled()) << id;
  EXPECT_FALSE(Control(IDC_INTERVAL)->IsEnabled());
  EXPECT_TRUE(other->IsEnabled());
  ASSERT_EQ(engine.converts.size(), 1u);
  EXPECT_FALSE(engine.converts[0].busyCursor);
  EXPECT_TRUE(prompts.messages.empty());
}

// Closing the sheet hides it here, where it runs without a modal loop.
TEST_F(MarcRun, EscapeDuringARunAsksTheRunToStopAndLeavesTheWindowOpen) {
  sheet->Show();
  StartHeldRun();
  PressKey(WXK_ESCAPE);
  EXPECT_TRUE(sheet->IsShown());
  EXPECT_TRUE(prompts.messages.empty());
  // The run ends on its own, asked to stop.
  page->WaitForRun();
  EXPECT_TRUE(held.Cancelled());
  Settle(50);
  EXPECT_TRUE(sheet->IsShown());
  // With no run, Escape closes the window as ever.
  PressKey(WXK_ESCAPE);
  Settle(50);
  EXPECT_FALSE(sheet->IsShown());
}

TEST_F(MarcRun, ExitDuringARunAsksFirstAndNoKeepsTheRunGoing) {
  sheet->Show();
  StartHeldRun();
  prompts.answers = {wxNO};
  Click(sheet, wxID_CANCEL);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "A conversion is underway. Stop it and exit?");
  EXPECT_EQ(prompts.messages[0].style & (wxYES_NO | wxICON_QUESTION), wxYES_NO | wxICON_QUESTION);
  EXPECT_TRUE(sheet->IsShown());
  EXPECT_TRUE(page->RunUnderway());

  // The close box asks the same; a no keeps the window.
  prompts.answers = {wxNO};
  EXPECT_FALSE(sheet->Close());
  EXPECT_EQ(prompts.messages.size(), 2u);
  EXPECT_TRUE(page->RunUnderway());

  // Yes: the run is asked to stop, and the window closes once it has ended.
  prompts.answers = {wxYES};
  Click(sheet, wxID_CANCEL);
  EXPECT_TRUE(held.Cancelled());
  EXPECT_FALSE(sheet->IsShown());
  EXPECT_FALSE(page->RunUnderway());
}

TEST_F(MarcRun, CancelAsksTheRunToStop) {
  StartHeldRun();
  Press(page, IDC_CONVERT);  // "Cancel"
  page->WaitForRun();
  EXPECT_TRUE(held.Cancelled());
  EXPECT_EQ(Control(IDC_CONVERT)->GetLabel(), "Convert MARC to ASCII");
  // The next run is not stopped before it starts.
  HeldRun next(engine);
  next.Release();
  Click(page, IDC_CONVERT);
  EXPECT_FALSE(next.Cancelled());
  EXPECT_EQ(engine.converts.size(), 2u);
}

// After a run: its output's folder opens in the file manager, when the run
// left an output file; before any run there is none to open.
TEST_F(MarcRun, OpenOutputFolderOpensTheFolderOfTheRunsOutput) {
  EXPECT_FALSE(Control(IDC_OPEN_OUTPUT_FOLDER)->IsEnabled());
  EXPECT_FALSE(Control(IDC_SHOW_PROBLEMS)->IsEnabled());
  dir.Write("Ergebnis é/out.txt", "made");
  Edit(IDC_OUTPUT_FILE)->SetValue(wxString::FromUTF8(Name("Ergebnis é/out.txt")));
  held.Release();
  Click(page, IDC_CONVERT);
  ASSERT_TRUE(Control(IDC_OPEN_OUTPUT_FOLDER)->IsEnabled());
  Click(page, IDC_OPEN_OUTPUT_FOLDER);
  EXPECT_EQ(prompts.foldersOpened, std::vector<wxString>{wxString::FromUTF8(Name("Ergebnis é"))});
  // A run that made no output leaves nothing to open.
  Edit(IDC_OUTPUT_FILE)->SetValue(wxString::FromUTF8(Name("never made.txt")));
  Click(page, IDC_CONVERT);
  EXPECT_FALSE(Control(IDC_OPEN_OUTPUT_FOLDER)->IsEnabled());
}

TEST_F(MarcRun, TheGaugeShowsTheShareReadAndTheRateTheEngineTells) {
  engine.duringRun = [](const ConvertOptions& options) {
    ASSERT_NE(options.readProgress, nullptr);
    options.readProgress(250, 1000, 40, options.readProgressValue);
  };
  Click(page, IDC_CONVERT);
  auto* gauge = wxStaticCast(Control(IDC_READ_GAUGE), wxGauge);
  EXPECT_EQ(gauge->GetRange(), 1000);
  EXPECT_EQ(gauge->GetValue(), 250);
}

TEST(ReadProgress, TellsTheShareTheRateAndTheTimeLeft) {
  const struct {
    uint64_t read, size;
    int32_t records;
    double seconds;
    int permille;
    const char* text;
  } cases[] = {
      {0, 1000, 0, 0.0, 0, ""},                                           // too early for a rate
      {250, 1000, 100, 2.0, 250, "50 records a second, about 6 s left"},  // three times as long again
      {500, 1000, 3000, 100.0, 500, "30 records a second, about 1 min 40 s left"},
      {1, 3601, 10, 1.0, 0, "10 records a second, about 1 h 00 min left"},
      {1000, 1000, 70, 7.0, 1000, "10 records a second"},  // all read: no time left to tell
      {5000, 0, 70, 7.0, 0, "10 records a second"},        // a pipe: no size, no share
      {2000, 1000, 5, 1.0, 1000, "5 records a second"},    // a file that grew is read whole
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ReadProgressText shown = DescribeReadProgress(c.read, c.size, c.records, c.seconds);
    EXPECT_EQ(shown.permille, c.permille);
    EXPECT_EQ(shown.text, c.text);
  }
}

// Settings go to the configuration in force and come back from it in the
// next session; here one of the test's own, in a file of its scratch folder.
TEST_F(MarcRun, SettingsComeBackInTheNextSession) {
  const wxString file = wxString::FromUTF8(Name("Bestände é.ini"));
  delete wxConfigBase::Set(new wxFileConfig("ZEB", wxEmptyString, file, wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
  // The first session: a second format, UTF-8, going on past damage, a
  // count, and a file chosen in a folder of its own.
  dir.Write("exports/Bestände.mrc", "x");
  ASSERT_TRUE(wxStaticCast(Control(IDC_FORMAT_LIST), wxChoice)->SetStringSelection("USMARC"));
  wxStaticCast(Control(IDC_CHARSET), wxChoice)->SetSelection(ZEB_CHARSET_UTF8);
  wxStaticCast(Control(IDC_RECOVER), wxCheckBox)->SetValue(true);
  Edit(IDC_INTERVAL)->SetValue("12");
  prompts.fileAnswers = {wxString::FromUTF8(Name("exports/Bestände.mrc"))};
  Click(page, IDC_BROWSE_INPUT);
  // The holdings load's dialogs too, each its own.
  dir.Write("fix ups/a.fix", "x");
  prompts.fileAnswers = {wxString::FromUTF8(Name("fix ups/a.fix"))};
  Click(app().m_pTorvaPage, IDC_BROWSE_FIXUP);
  sheet->SetSize(sheet->GetSize() + wxSize(40, 30));
  const wxSize size = sheet->GetSize();
  app().DestroySheet();
  delete wxConfigBase::Set(new wxFileConfig("ZEB", wxEmptyString, file, wxEmptyString, wxCONFIG_USE_LOCAL_FILE));

  // The next session starts as the first one ended.
  OpenSheet();
  EXPECT_EQ(wxStaticCast(Control(IDC_FORMAT_LIST), wxChoice)->GetStringSelection(), "USMARC");
  EXPECT_EQ(wxStaticCast(Control(IDC_CHARSET), wxChoice)->GetSelection(), ZEB_CHARSET_UTF8);
  EXPECT_TRUE(wxStaticCast(Control(IDC_RECOVER), wxCheckBox)->IsChecked());
  EXPECT_EQ(Edit(IDC_INTERVAL)->GetValue(), "12");
  EXPECT_EQ(sheet->GetSize(), size);
  prompts.fileAnswers = {std::nullopt, std::nullopt};
  Click(page, IDC_BROWSE_INPUT);
  Click(page, IDC_BROWSE_OUTPUT);
  ASSERT_EQ(prompts.fileQuestions.size(), 4u);
  EXPECT_EQ(prompts.fileQuestions[2].request.initialDirectory, wxString::FromUTF8(Name("exports")));
  EXPECT_EQ(prompts.fileQuestions[3].request.initialDirectory, "");  // no output file chosen yet
  prompts.fileAnswers = {std::nullopt, std::nullopt};
  Click(app().m_pTorvaPage, IDC_BROWSE_FIXUP);
  Click(app().m_pTorvaPage, IDC_BROWSE_FILTER);
  ASSERT_EQ(prompts.fileQuestions.size(), 6u);
  EXPECT_EQ(prompts.fileQuestions[4].request.initialDirectory, wxString::FromUTF8(Name("fix ups")));
  EXPECT_EQ(prompts.fileQuestions[5].request.initialDirectory, "");

  // A format since deleted gives way to today's default, the first in the list.
  app().DestroySheet();
  {
    wxFileConfig edit("ZEB", wxEmptyString, file, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    edit.Write("Format", "Gone Local");
  }
  delete wxConfigBase::Set(new wxFileConfig("ZEB", wxEmptyString, file, wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
  OpenSheet();
  EXPECT_EQ(wxStaticCast(Control(IDC_FORMAT_LIST), wxChoice)->GetSelection(), 0);
  EXPECT_EQ(wxStaticCast(Control(IDC_FORMAT_LIST), wxChoice)->GetStringSelection(), "OCLC Serials Union List");
  EXPECT_EQ(wxStaticCast(Control(IDC_CHARSET), wxChoice)->GetSelection(), ZEB_CHARSET_UTF8);
}

// A file dropped on a file field fills that field; dropped anywhere else
// on the page, it fills Input. Nothing is taken while a run goes.
TEST_F(MarcRun, ADroppedFileFillsTheFieldItIsDroppedOn) {
  const auto drop = [](wxWindow* window, const wxString& file) {
    auto* target = dynamic_cast<wxFileDropTarget*>(window->GetDropTarget());
    if (!target) {
      ADD_FAILURE() << "no drop target";
      return false;
    }
    wxArrayString files;
    files.Add(file);
    return target->OnDropFiles(5, 5, files);
  };
  const wxString name = wxString::FromUTF8(Name("Bestände é.mrc"));
  for (int id : {IDC_INPUT_FILE, IDC_OUTPUT_FILE, IDC_HOLDINGS_FILE}) {
    SCOPED_TRACE(id);
    Edit(id)->SetValue("");
    EXPECT_TRUE(drop(Control(id), name + wxString::Format("%d", id)));
    EXPECT_EQ(Edit(id)->GetValue(), name + wxString::Format("%d", id));
  }
  EXPECT_TRUE(drop(page, name));
  EXPECT_EQ(Edit(IDC_INPUT_FILE)->GetValue(), name);
  EXPECT_EQ(Edit(IDC_OUTPUT_FILE)->GetValue(), name + wxString::Format("%d", IDC_OUTPUT_FILE));

  Edit(IDC_INPUT_FILE)->SetValue(wxString::FromUTF8(Name("records.mrc")));
  StartHeldRun();
  EXPECT_FALSE(drop(Control(IDC_OUTPUT_FILE), "late.txt"));
  EXPECT_FALSE(drop(page, "late.mrc"));
  EXPECT_EQ(Edit(IDC_INPUT_FILE)->GetValue(), wxString::FromUTF8(Name("records.mrc")));
}

// The room of a larger window goes to the progress box; the controls keep
// their places relative to their neighbours.
TEST_F(MarcRun, ALargerWindowGivesTheRoomToTheProgressBox) {
  sheet->Show();
  Settle(100);
  const wxRect box = Control(IDC_PROGRESS)->GetRect();
  const wxRect input = Control(IDC_INPUT_FILE)->GetRect();
  const wxRect gauge = Control(IDC_READ_GAUGE)->GetRect();
  const wxRect convert = Control(IDC_CONVERT)->GetRect();
  sheet->SetSize(sheet->GetSize() + wxSize(200, 150));
  Settle(200);
  const wxSize grown = Control(IDC_PROGRESS)->GetSize() - box.GetSize();
  EXPECT_GE(grown.GetWidth(), 150);
  EXPECT_GE(grown.GetHeight(), 100);
  EXPECT_EQ(Control(IDC_PROGRESS)->GetPosition(), box.GetPosition());
  EXPECT_EQ(Control(IDC_INPUT_FILE)->GetRect(), input);
  // Under the box, as far below it as before; Convert in the corner.
  EXPECT_EQ(Control(IDC_READ_GAUGE)->GetPosition().y - Control(IDC_PROGRESS)->GetRect().GetBottom(),
            gauge.y - box.GetBottom());
  EXPECT_EQ(Control(IDC_CONVERT)->GetPosition(), convert.GetPosition() + wxPoint(grown.GetWidth(), grown.GetHeight()));
  // Long lines wrap: no horizontal scroll bar.
  EXPECT_FALSE(Control(IDC_PROGRESS)->HasFlag(wxHSCROLL));
  EXPECT_TRUE(Control(IDC_PROGRESS)->HasFlag(wxTE_WORDWRAP) || !Control(IDC_PROGRESS)->HasFlag(wxTE_DONTWRAP));
  sheet->Hide();
}

}  // namespace
}  // namespace zeb::app::testing
