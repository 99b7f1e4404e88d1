// A conversion started on the MARC-to-ASCII page and done by the real
// engine library: a fresh copy in a folder of its own, so that no
// holdout.cfg or holdings.dat of the build folder plays a part or is left.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/stopwatch.h>
#include <wx/listctrl.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>

#include "problems_dialog.h"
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

// A MARCXML export of `count` serials, each with its ISSN and title.
std::string LargeMarcXml(int count) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<collection xmlns=\"http://www.loc.gov/MARC21/slim\">\n";
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    xml += "<record><leader>00000cas a2200000 a 4500</leader><controlfield tag=\"001\">" + n +
           "</controlfield><datafield tag=\"022\" ind1=\" \" ind2=\" \"><subfield code=\"a\">0028-0836</subfield>"
           "</datafield><datafield tag=\"245\" ind1=\"0\" ind2=\"0\"><subfield code=\"a\">Serial number " + n +
           " of a long export, with a title of some length</subfield></datafield></record>\n";
  }
  return xml + "</collection>\n";
}

// The run goes on its own thread: the event loop serves the window
// throughout (a timer fires again and again), and the gauge moves.
TEST_F(RealEngine, TheWindowAnswersThroughALongRunAndTheGaugeMoves) {
  work.Write("large.xml", LargeMarcXml(40000));
  ASSERT_TRUE(wxStaticCast(page->FindWindow(IDC_FORMAT_LIST), wxChoice)->SetStringSelection("USMARC"));
  Edit(IDC_INPUT_FILE)->SetValue(work.dir() + "large.xml");
  Edit(IDC_OUTPUT_FILE)->SetValue(work.dir() + "large.txt");
  auto* gauge = wxStaticCast(page->FindWindow(IDC_READ_GAUGE), wxGauge);
  int ticks = 0;
  std::set<int> shares;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!page->RunUnderway()) return;
    ++ticks;
    shares.insert(gauge->GetValue());
  });
  timer.Start(10);
  Press(page, IDC_CONVERT);
  page->WaitForRun();
  timer.Stop();
  EXPECT_GE(ticks, 5);
  // Shares between none and all were shown on the way, and at the end all.
  EXPECT_TRUE(std::any_of(shares.begin(), shares.end(), [](int share) { return share > 0 && share < 1000; }))
      << shares.size();
  EXPECT_EQ(gauge->GetValue(), 1000);
  EXPECT_TRUE(Edit(IDC_PROGRESS)->GetValue().Contains("records processed 40000 records output 40000")) << Edit(IDC_PROGRESS)->GetValue();
}

// Cancel stops a run within half a second; the engine says so.
TEST_F(RealEngine, CancelStopsALongRunAtOnce) {
  work.Write("large.xml", LargeMarcXml(60000));
  ASSERT_TRUE(wxStaticCast(page->FindWindow(IDC_FORMAT_LIST), wxChoice)->SetStringSelection("USMARC"));
  Edit(IDC_INPUT_FILE)->SetValue(work.dir() + "large.xml");
  Edit(IDC_OUTPUT_FILE)->SetValue(work.dir() + "large.txt");
  auto* gauge = wxStaticCast(page->FindWindow(IDC_READ_GAUGE), wxGauge);
  Press(page, IDC_CONVERT);
  // Well under way: some of the input read.
  for (int i = 0; i < 1000 && page->RunUnderway() && gauge->GetValue() == 0; ++i) Settle(5);
  ASSERT_TRUE(page->RunUnderway()) << "the run ended before it could be stopped";
  const wxStopWatch watch;
  Press(page, IDC_CONVERT);
  page->WaitForRun();
  EXPECT_LT(watch.Time(), 500);
  const wxString shown = Edit(IDC_PROGRESS)->GetValue();
  EXPECT_TRUE(shown.Contains("Conversion cancelled\n")) << shown;
  EXPECT_FALSE(shown.Contains("records processed 60000")) << shown;
}

// After a run over a real export with many problems, "Show problems..."
// lists one row per problem the log reports, with the record's 001 and
// title; the list sorts by a column, and its CSV is zebrinet's.
class InspectProblems : public wxExpectModalBase<CProblemsDlg, InspectProblems> {
 public:
  explicit InspectProblems(std::function<void(CProblemsDlg&)> inspect) : m_inspect(std::move(inspect)) {}

 protected:
  int OnInvoked(CProblemsDlg* dialog) const override {
    m_inspect(*dialog);
    return wxID_CANCEL;
  }

 private:
  std::function<void(CProblemsDlg&)> m_inspect;
};

TEST_F(RealEngine, ShowProblemsListsEveryLoggedProblem) {
  const std::string input = ZEB_FIXTURES_DIR "/convert/mrrc-testbed__bibliographic_sample.mrc";
  ASSERT_TRUE(wxStaticCast(page->FindWindow(IDC_FORMAT_LIST), wxChoice)->SetStringSelection("USMARC"));
  Edit(IDC_INPUT_FILE)->SetValue(input);
  Edit(IDC_OUTPUT_FILE)->SetValue(work.dir() + "sample.txt");
  page->m_pLogFile = work.dir() + "sample.log";
  Click(page, IDC_CONVERT);
  ASSERT_TRUE(page->FindWindow(IDC_SHOW_PROBLEMS)->IsEnabled());
  // The log's report lines, in order: number and code.
  std::vector<std::pair<wxString, wxString>> logged;
  const std::string log = work.Read("sample.log");
  static const std::regex line(R"((?:^|\n)Record (\d+) (?:invalid : error|: warning) (\d+))");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    logged.emplace_back(wxString((*it)[1].str()), wxString((*it)[2].str()));
  ASSERT_GT(logged.size(), 100u);

  prompts.fileAnswers = {wxString::FromUTF8(work.dir() + "Probleme é.csv")};
  InspectProblems inspect([&](CProblemsDlg& dialog) {
    ASSERT_EQ(dialog.RowCount(), static_cast<long>(logged.size()));
    EXPECT_EQ(dialog.List()->GetItemCount(), dialog.RowCount());
    for (long row = 0; row < dialog.RowCount(); ++row) {
      EXPECT_EQ(dialog.CellText(row, 0), logged[static_cast<size_t>(row)].first);
      EXPECT_EQ(dialog.CellText(row, 3), logged[static_cast<size_t>(row)].second);
    }
    // The first record of the sample: its 001 and its title's $a.
    EXPECT_EQ(dialog.CellText(0, 1), "20593163");
    EXPECT_EQ(dialog.CellText(0, 2), "Atlas =");
    EXPECT_EQ(dialog.CellText(0, 5), "0");
    EXPECT_EQ(dialog.CellText(0, 4), "a bibliographic record with a title but no ISSN");
    // By offset, the other way: the last record first.
    dialog.SortBy(5);
    dialog.SortBy(5);
    EXPECT_EQ(dialog.CellText(0, 0), logged.back().first);
    for (long row = 1; row < dialog.RowCount(); ++row)
      EXPECT_GE(std::stoull(dialog.CellText(row - 1, 5).ToStdString()), std::stoull(dialog.CellText(row, 5).ToStdString()));
    dialog.SortBy(0);
    wxCommandEvent save;
    dialog.OnSaveCsv(save);
  });
  wxTEST_DIALOG(Click(page, IDC_SHOW_PROBLEMS), inspect);
  const std::string csvName = work.dir() + "Probleme é.csv";
  const std::string csv = ReadBytes(std::filesystem::path(reinterpret_cast<const char8_t*>(csvName.c_str())));
  EXPECT_EQ(csv.rfind("record,001,title,code,meaning,offset\r\n1,20593163,Atlas =,22,", 0), 0u) << csv.substr(0, 200);
#ifdef ZEB_COMPARE_WITH_CLI
  ProgramCopy zebrinet;
  const CliResult r = zebrinet.Run({"convert", input, "cli.txt", "--format", "usmarc", "--problems", "cli.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(zebrinet.work() + "cli.csv"), csv);
#endif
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
