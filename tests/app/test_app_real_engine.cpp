// A conversion started on the MARC-to-ASCII page and done by the real
// engine library: a fresh copy in a folder of its own, so that no
// holdout.cfg or holdings.dat of the build folder plays a part or is left.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "real_engine_fixture.h"
#include "resource.h"

#ifdef ZEB_COMPARE_WITH_CLI
#include "cli_run.h"
#endif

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

#ifdef ZEB_COMPARE_WITH_CLI
// zebrinet makes the same conversion from the same file with the same
// format, log and skip.
TEST_F(RealEngine, TheCommandLineProgramWritesWhatThePageWrites) {
  // A bibliographic record and holdings records that none follows, so
  // that there are output lines and record problems for the log.
  const std::string input = work.dir() + "mixed.mrc";
  work.Write("mixed.mrc", ReadBytes(ZEB_FIXTURES_DIR "/app/nature.marc") +
                              ReadBytes(ZEB_FIXTURES_DIR "/convert/holdings_without_bib.mrc"));
  ASSERT_TRUE(wxStaticCast(page->FindWindow(IDC_FORMAT_LIST), wxChoice)->SetStringSelection("USMARC"));
  Edit(IDC_INPUT_FILE)->SetValue(input);
  Edit(IDC_OUTPUT_FILE)->SetValue(work.dir() + "page.txt");
  page->m_pLogFile = work.dir() + "page.log";
  Click(page, IDC_CONVERT);
  ASSERT_NE(work.Read("page.txt"), "");
  ASSERT_NE(work.Read("page.log"), "");

  ProgramCopy zebrinet;
  const CliResult r = zebrinet.Run({"convert", input, "cli.txt", "--format", "usmarc", "--log", "cli.log"});
  EXPECT_EQ(r.status, 1) << r.err;  // the holdings records are errors
  EXPECT_EQ(ReadBytes(zebrinet.work() + "cli.txt"), work.Read("page.txt"));
  EXPECT_EQ(ReadBytes(zebrinet.work() + "cli.log"), work.Read("page.log"));
  // Its messages are the page's, line for line.
  EXPECT_EQ(wxString::FromUTF8(r.err), Edit(IDC_PROGRESS)->GetValue());
}
#endif

}  // namespace
}  // namespace zeb::app::testing
