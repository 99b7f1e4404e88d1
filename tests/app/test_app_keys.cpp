// Keys pressed on the shown sheet, through the display as a user presses
// them: F1 asks for help, Escape ends the run. These tests run alone: keys
// go to whichever window has the focus.
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "resource.h"
#include "sheet_fixture.h"

namespace zeb::app::testing {
namespace {

class Keys : public SheetTest {
 protected:
  void SetUp() override {
    engine.AddFormat("USMARC");
    OpenSheet();
  }

  // Runs the sheet modally and presses `key` in the input field once it is
  // shown; answers how the run ended (-99: still open after ten seconds).
  int RunAndPress(int key) {
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { sheet->EndModal(-99); });
    guard.StartOnce(10000);
    wxTimer press;
    press.Bind(wxEVT_TIMER, [this, key](wxTimerEvent&) {
      page->FindWindow(IDC_INPUT_FILE)->SetFocus();
      Settle(200);
      wxUIActionSimulator().Char(key);
    });
    press.StartOnce(300);
    return sheet->ShowModal();
  }
};

TEST_F(Keys, EscapeEndsTheRunAsExitDoes) { EXPECT_EQ(RunAndPress(WXK_ESCAPE), wxID_CANCEL); }

TEST_F(Keys, F1OpensTheHelpOfTheActivePageOnce) {
  wxTimer closer;
  closer.Bind(wxEVT_TIMER, [this, &closer](wxTimerEvent&) {
    if (help.contexts.empty()) return;
    closer.Stop();
    sheet->EndModal(wxID_CANCEL);
  });
  closer.Start(100);
  EXPECT_EQ(RunAndPress(WXK_F1), wxID_CANCEL);
  Settle(200);  // a second help request would arrive now
  EXPECT_EQ(help.contexts, std::vector<int>{10});
}

}  // namespace
}  // namespace zeb::app::testing
