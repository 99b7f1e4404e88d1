// The program's sheet as it starts: caption, tabs, buttons, icon, help for
// each page, and the ways of closing it.
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/timer.h>

#include "resource.h"
#include "sheet_fixture.h"
#include "string_table.h"

namespace zeb::app::testing {
namespace {

// Each test gets a sheet opened over the fake engine, with one format, USMARC, registered
// beforehand.
class Sheet : public SheetTest {
 protected:
  void SetUp() override {
    engine.AddFormat("USMARC");
    OpenSheet();
  }
  // Searches the sheet's children by id. It returns null when no such window exists, which the
  // Apply check relies on.
  wxWindow* Button(int id) { return sheet->FindWindow(id); }
};

TEST_F(Sheet, StartsAsZebrinetWithTheMarcPageInFront) {
  EXPECT_EQ(sheet->GetTitle(), "Zebrinet");
  wxBookCtrlBase* book = sheet->GetBookCtrl();
  ASSERT_EQ(book->GetPageCount(), 2u);
  EXPECT_EQ(book->GetPageText(0), "Convert MARC to ASCII");
  EXPECT_EQ(book->GetPageText(1), "Convert ASCII to VX-Holdings");
  EXPECT_EQ(book->GetPage(0), page);
  EXPECT_EQ(book->GetSelection(), 0);
  EXPECT_TRUE(sheet->m_strAsciiFile.empty());
  EXPECT_EQ(wxTheApp->GetTopWindow(), sheet);
}

// OK stays in the sheet but is hidden and disabled. Cancel is kept and relabelled "Exit", and no
// Apply button is created.
TEST_F(Sheet, ShowsOnlyExitAndHelp) {
  ASSERT_NE(Button(wxID_OK), nullptr);
  EXPECT_FALSE(Button(wxID_OK)->IsShown());
  EXPECT_FALSE(Button(wxID_OK)->IsEnabled());
  ASSERT_NE(Button(wxID_CANCEL), nullptr);
  EXPECT_EQ(Button(wxID_CANCEL)->GetLabel(), "Exit");
  EXPECT_TRUE(Button(wxID_CANCEL)->IsShown());
  ASSERT_NE(Button(wxID_HELP), nullptr);
  EXPECT_TRUE(Button(wxID_HELP)->IsShown());
  EXPECT_EQ(Button(wxID_APPLY), nullptr);
}

TEST_F(Sheet, CarriesTheProgramIconInBothSizes) {
  const wxIconBundle icons = sheet->GetIcons();
  ASSERT_EQ(icons.GetIconCount(), 2u);
  // FALLBACK_NONE makes each lookup fail unless the bundle holds an icon of exactly that size, so
  // both the 16 and the 32 pixel icon must be present.
  EXPECT_TRUE(icons.GetIcon(wxSize(16, 16), wxIconBundle::FALLBACK_NONE).IsOk());
  EXPECT_TRUE(icons.GetIcon(wxSize(32, 32), wxIconBundle::FALLBACK_NONE).IsOk());
}

// The sheet fits its buttons and icon itself, before any page exists; no
// page changes it.
TEST(SheetAlone, HasOnlyExitAndHelpAndItsIconBeforeAnyPage) {
  // Built with no parent and no pages added. It is never shown, so a plain delete ends it.
  auto* alone = new CConvertSheet("Zebrinet", nullptr, 0);
  EXPECT_FALSE(alone->FindWindow(wxID_OK)->IsShown());
  EXPECT_EQ(alone->FindWindow(wxID_CANCEL)->GetLabel(), "Exit");
  EXPECT_EQ(alone->GetIcons().GetIconCount(), 2u);
  delete alone;
}

// Each click records the help context of the page selected at that moment: 10 for the MARC page
// and 20 for the holdings page, in click order.
TEST_F(Sheet, HelpOpensTheContextOfTheActivePage) {
  Click(sheet, wxID_HELP);
  sheet->GetBookCtrl()->SetSelection(1);
  Click(sheet, wxID_HELP);
  sheet->GetBookCtrl()->SetSelection(0);
  Click(sheet, wxID_HELP);
  EXPECT_EQ(help.contexts, (std::vector<int>{10, 20, 10}));
}

TEST_F(Sheet, ExitAndTheCloseBoxEndTheRunWithoutAQuestion) {
  const struct {
    const char* how;
    void (*close)(CConvertSheet*);
  } ways[] = {
      {"Exit", [](CConvertSheet* s) { Click(s, wxID_CANCEL); }},
      {"close box", [](CConvertSheet* s) { s->Close(); }},
  };
  // Each way gets its own modal run. CallAfter queues the close so that it happens inside
  // ShowModal, and the run must end with wxID_CANCEL and no message. A result of -99 means the
  // sheet did not close within ten seconds.
  for (const auto& way : ways) {
    // Should the sheet not close, the timer ends the run with an answer of its own.
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { sheet->EndModal(-99); });
    guard.StartOnce(10000);
    sheet->CallAfter([this, &way] { way.close(sheet); });
    EXPECT_EQ(sheet->ShowModal(), wxID_CANCEL) << way.how;
    EXPECT_TRUE(prompts.messages.empty()) << way.how;
  }
}

TEST_F(Sheet, MessageBoxesAreTitledWithTheProgramFileName) {
  // The caption is the executable's name without folder or extension.
  EXPECT_EQ(ProgramName(), wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetName());
  ZebMessageBox(page, IDS_NEED_OUTPUT);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "You must supply a output filename.");
  EXPECT_EQ(prompts.messages[0].caption, ProgramName());
  EXPECT_EQ(prompts.messages[0].style, wxOK | wxICON_EXCLAMATION);
  EXPECT_EQ(prompts.messages[0].owner, page);
}

TEST(Program, StartsWithTheSheetAndEndsWhenItCloses) {
  FakeEngine engine;
  engine.AddFormat("USMARC");
  auto& app = *static_cast<CZebApp*>(wxTheApp);
  // The start-up runs the sheet modally; closing it from inside the run lets it return.
  bool wasShown = false;
  wxTimer closer;
  // The timer fires while OnInit is still inside the sheet's modal run. It records that the sheet
  // is both shown and modal, then closes it, so OnInit can return.
  closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ASSERT_NE(app.m_pSheet, nullptr);
    wasShown = app.m_pSheet->IsShown() && app.m_pSheet->IsModal();
    app.m_pSheet->Close();
  });
  closer.StartOnce(200);
  EXPECT_TRUE(app.OnInit());
  EXPECT_TRUE(wasShown);
  // After the sheet closes, OnInit has cleared m_pSheet, and OnRun returns 0 at once instead of
  // entering a main loop.
  EXPECT_EQ(app.m_pSheet, nullptr);
  EXPECT_EQ(app.OnRun(), 0);  // no main loop after the sheet
}

}  // namespace
}  // namespace zeb::app::testing
