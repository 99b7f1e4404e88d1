// A conversion started on the MARC-to-ASCII page and done by the real
// engine library: a fresh copy in a folder of its own, so that no
// holdout.cfg or holdings.dat of the build folder plays a part or is left.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "real_engine_fixture.h"
#include "resource.h"

namespace zeb::app::testing {
namespace {

class RealEngine : public RealEngineTest {
 protected:
  wxTextCtrl* Edit(int id) { return wxStaticCast(page->FindWindow(id), wxTextCtrl); }
};

TEST_F(RealEngine, ConvertsAMarcFileAndShowsEveryRunsMessages) {
  auto* formats = wxStaticCast(page->FindWindow(IDC_FORMAT_LIST), wxChoice);
  EXPECT_EQ(formats->GetString(0), "OCLC Serials Union List");
  EXPECT_EQ(formats->GetString(1), "USMARC");
  ASSERT_TRUE(formats->SetStringSelection("USMARC"));

  Edit(IDC_INPUT_FILE)->SetValue(ZEB_FIXTURES_DIR "/app/nature.marc");
  Edit(IDC_OUTPUT_FILE)->SetValue(work.dir() + "nature.txt");
  Click(page, IDC_CONVERT);
  const wxString firstRun = Edit(IDC_PROGRESS)->GetValue();
  EXPECT_TRUE(firstRun.Contains("Conversion underway. Please wait\n")) << firstRun;
  EXPECT_TRUE(firstRun.EndsWith("Conversion complete : records processed 1 records output 1\nErrors 0 Warnings 0\n"))
      << firstRun;
  EXPECT_EQ(work.Read("nature.txt").rfind("0028-0836\tNature", 0), 0u) << work.Read("nature.txt");
  EXPECT_EQ(app().m_pSheet->m_strAsciiFile, work.dir() + "nature.txt");

  // The second run's messages follow the first run's.
  Click(page, IDC_CONVERT);
  EXPECT_EQ(Edit(IDC_PROGRESS)->GetValue(), firstRun + firstRun);
  EXPECT_TRUE(prompts.messages.empty());
}

}  // namespace
}  // namespace zeb::app::testing
