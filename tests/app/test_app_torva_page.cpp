// The holdings generation page driven through its real controls: its layout
// from the template, its first display, the filter box, the file choices,
// the checks before a generation, the seven texts the engine receives and
// the report of a failed generation.
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <optional>
#include <string>
#include <vector>

#include "engine_calls.h"
#include "native_path.h"
#include "resource.h"
#include "scratch_folder.h"
#include "sheet_fixture.h"
#include "string_table.h"
#include "template_checks.h"
#include "templates/templates.h"
#include "torva_page.h"

namespace zeb::app::testing {
namespace {

// What the engine was asked for by the page, and what it answers.
struct GenerationRecord {
  // One entry for each call the page makes to the generation entry, captured at the moment of the
  // call.
  struct Call {
    std::vector<std::optional<std::string>> arguments;  // the seven, in order; nothing for a null
    // These two flags record whether the busy cursor was on and whether the sheet accepted input
    // while the engine ran.
    bool busyCursor;
    bool sheetEnabled;
  };
  std::vector<Call> calls;
  // RecordGenerate returns this value as the engine's status; 0 is a finished run.
  int32_t result = 0;
  const char* said = nullptr;  // a message the engine gives its registered receiver
  // Its registered callback and userValue receive `said` during the call, as the real engine
  // reports progress.
  FakeEngine* engine = nullptr;
  // These are answered by the two message-text entries; a null stands for an engine that has no
  // such text.
  const char* overrideText = nullptr;
  const char* precedingText = nullptr;
  // Counts reads of either text, so a test can tell how many times the page asked the engine for
  // them.
  int textCalls = 0;
  // The sheet whose enabled state RecordGenerate records; it is set once the sheet exists.
  CConvertSheet* sheet = nullptr;
};

// A global, because the engine entries are plain function pointers with no user value. SetUp
// points it at the fixture's record and TearDown clears it; the three functions below dereference
// it, so they may run only between the two.
GenerationRecord* g_record = nullptr;

// Copies the seven texts (a null becomes nullopt) with the cursor and sheet state. If both a
// message and a registered callback exist, it passes the message on before returning the chosen
// result.
int32_t RecordGenerate(const char* input, const char* output, const char* fixups, const char* filter,
                       const char* defaultMessage, const char* preceding, const char* delimiter) {
  std::vector<std::optional<std::string>> arguments;
  for (const char* a : {input, output, fixups, filter, defaultMessage, preceding, delimiter})
    arguments.push_back(a ? std::optional<std::string>(a) : std::nullopt);
  g_record->calls.push_back({arguments, wxIsBusy(), g_record->sheet->IsEnabled()});
  if (g_record->said && g_record->engine->callback) g_record->engine->callback(g_record->said, g_record->engine->userValue);
  return g_record->result;
}

const char* OverrideText() {
  ++g_record->textCalls;
  return g_record->overrideText;
}

const char* PrecedingText() {
  ++g_record->textCalls;
  return g_record->precedingText;
}

class TorvaPage : public SheetTest {
 protected:
  void SetUp() override {
    engine.AddFormat("USMARC");
    // Starts from a copy of the current engine table and swaps only three entries, so every other
    // call still reaches the fake engine. The old table is saved for TearDown to restore.
    m_calls = Engine();
    m_calls.GenerateTORVAFiles = &RecordGenerate;
    m_calls.GetOverrideMessageText = &OverrideText;
    m_calls.GetPrecedingMessageText = &PrecedingText;
    m_previous = UseEngine(&m_calls);
    g_record = &record;
    // Both texts are set before the page is first shown, which is the point at which the page
    // reads them.
    record.overrideText = "Ask at the desk";
    record.precedingText = "Holdings:";
    OpenSheet();
    // Filled in only after OpenSheet, because the sheet does not exist before it.
    record.sheet = sheet;
    record.engine = &engine;
    torva = app().m_pTorvaPage;
    input = dir.dir() + "serials.txt";
    // The input file exists and holds one record line, so the input check passes in tests that are
    // not about it.
    dir.Write("serials.txt", "0028-0836\tNature\n\n");
  }
  // The base teardown runs while the recording table is still in use; only then are the previous
  // table and a null g_record put back.
  void TearDown() override {
    SheetTest::TearDown();
    UseEngine(m_previous);
    g_record = nullptr;
  }

  // Turns to the page, as a click on its tab does.
  void ShowPage() { sheet->GetBookCtrl()->SetSelection(1); }

  wxTextCtrl* Edit(int id) { return wxStaticCast(torva->FindWindow(id), wxTextCtrl); }
  void Type(int id, const wxString& text) { Edit(id)->SetValue(text); }
  // Ticks or clears the filter box as a click on it does.
  void SetUseFilter(bool ticked) {
    auto* box = wxStaticCast(torva->FindWindow(IDC_USE_FILTER), wxCheckBox);
    box->SetValue(ticked);
    wxCommandEvent click(wxEVT_CHECKBOX, IDC_USE_FILTER);
    click.SetEventObject(box);
    click.SetInt(ticked);
    box->ProcessWindowEvent(click);
  }
  // Returns true only when the filter name and its browse button both have the expected enabled
  // state.
  bool FilterControlsEnabled(bool expected) {
    return torva->FindWindow(IDC_FILTER_NAME)->IsEnabled() == expected &&
           torva->FindWindow(IDC_BROWSE_FILTER)->IsEnabled() == expected;
  }
  // Presses Convert; answers the seven texts of the one generation it started.
  std::vector<std::optional<std::string>> ConvertOnce() {
    // Exactly one generation is expected. With none, an empty list is returned, so the caller's
    // size check fails. The calls are then cleared, so the next run starts from zero.
    Click(torva, IDC_TORVA_CONVERT);
    EXPECT_EQ(record.calls.size(), 1u);
    if (record.calls.empty()) return {};
    std::vector<std::optional<std::string>> arguments = record.calls.back().arguments;
    record.calls.clear();
    return arguments;
  }
  std::string Name(const std::string& file) const { return dir.dir() + file; }

  GenerationRecord record;
  // Value-initialised; SetUp fills it from the active table before replacing entries.
  EngineCalls m_calls{};
  const EngineCalls* m_previous = nullptr;
  CTORVAGenerate* torva = nullptr;
  ScratchFolder dir;
  std::string input;
};

TEST_F(TorvaPage, ControlsFollowTheTemplate) {
  ExpectControlsFollowTemplate(torva, kTorvaGenerateTemplate);
  EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(1), "Convert ASCII to VX-Holdings");
  // The minimum size is the template's 349 by 253 dialog units converted to pixels for this page's
  // font.
  EXPECT_EQ(torva->GetMinSize(), torva->ConvertDialogToPixels(wxSize(349, 253)));
}

TEST_F(TorvaPage, TabVisitsTheControlsInTemplateOrder) {
  ShowPage();
  // Ticking the box first enables the filter name and its browse button, so they count among the
  // keyboard-focusable children.
  SetUseFilter(true);
  std::vector<int> order;
  for (wxWindow* child : torva->GetChildren())
    if (child->CanAcceptFocusFromKeyboard()) order.push_back(child->GetId());
  // The children are taken in window order; the focusable ones must follow the template's ids in
  // this order.
  EXPECT_EQ(order, (std::vector<int>{1012, 1013, 1016, 1039, 1058, 1059, 1060, 1062, 1063, 1064, 1065, 1061}));
}

TEST_F(TorvaPage, FirstDisplayFillsTheFieldsOnceFromTheEngineAndTheFirstPage) {
  // The first page named its output after the sheet opened, before this page was shown.
  sheet->m_strAsciiFile = "/data/first.txt";
  // Nothing is filled in when the page is built; the engine texts are read only when the page is
  // first shown.
  EXPECT_FALSE(torva->Initialised());
  EXPECT_EQ(record.textCalls, 0);
  ShowPage();
  EXPECT_TRUE(torva->Initialised());
  EXPECT_EQ(Edit(IDC_INPUT_FILE)->GetValue(), "/data/first.txt");
  EXPECT_EQ(Edit(IDC_DEFAULT_MESSAGE)->GetValue(), "Ask at the desk");
  EXPECT_EQ(Edit(IDC_PRECEDING_TEXT)->GetValue(), "Holdings:");
  EXPECT_EQ(Edit(IDC_FILTER_NAME)->GetValue(), "dedupekey.pl");
  for (int id : {IDC_OUTPUT_FILE, IDC_FIXUP_FILES, IDC_DELIMITER}) EXPECT_EQ(Edit(id)->GetValue(), "") << id;
  EXPECT_FALSE(wxStaticCast(torva->FindWindow(IDC_USE_FILTER), wxCheckBox)->IsChecked());
  EXPECT_TRUE(FilterControlsEnabled(false));
  // Two reads means each engine text was asked for exactly once.
  EXPECT_EQ(record.textCalls, 2);

  // A later output on the first page and a second visit change nothing.
  Type(IDC_PRECEDING_TEXT, "Edited:");
  // The first page's output name changes after the first display; a second visit must not pick it
  // up or overwrite the edited text.
  sheet->m_strAsciiFile = "/data/second.txt";
  sheet->GetBookCtrl()->SetSelection(0);
  ShowPage();
  EXPECT_EQ(Edit(IDC_INPUT_FILE)->GetValue(), "/data/first.txt");
  EXPECT_EQ(Edit(IDC_PRECEDING_TEXT)->GetValue(), "Edited:");
  EXPECT_EQ(record.textCalls, 2);
}

TEST_F(TorvaPage, AbsentEngineTextsAreEmptyAndOddBytesGoBackAsTheyCame) {
  // A null override text shows as an empty field and goes back to the engine as "" rather than a
  // null. The Latin-1 byte 0xe0 shows as "à" and goes back as the same single byte.
  record.overrideText = nullptr;
  record.precedingText = "Voir \xe0 l'accueil";  // Latin-1, not UTF-8
  ShowPage();
  EXPECT_EQ(Edit(IDC_DEFAULT_MESSAGE)->GetValue(), "");
  EXPECT_EQ(Edit(IDC_PRECEDING_TEXT)->GetValue(), wxString::FromUTF8("Voir \xc3\xa0 l'accueil"));
  Type(IDC_INPUT_FILE, input);
  std::vector<std::optional<std::string>> arguments = ConvertOnce();
  ASSERT_EQ(arguments.size(), 7u);
  EXPECT_EQ(arguments[4], "");
  EXPECT_EQ(arguments[5], "Voir \xe0 l'accueil");
}

TEST_F(TorvaPage, TheBoxEnablesTheFilterNameAndItsBrowseButton) {
  ShowPage();
  EXPECT_TRUE(FilterControlsEnabled(false));
  SetUseFilter(true);
  EXPECT_TRUE(FilterControlsEnabled(true));
  SetUseFilter(false);
  EXPECT_TRUE(FilterControlsEnabled(false));
}

// The checks run in order: delimiter, then input file, then fix-up files. The first refusal shows
// one message and stops. In "delimiter before input", all three are bad, yet only the delimiter
// message appears. The fix-up list is split at ';' and every part must exist, so an empty part
// from a leading, trailing or doubled semicolon is refused.
TEST_F(TorvaPage, ChecksStopAtTheFirstRefusalInOrder) {
  dir.Write("a.fix", "");
  const std::string a = Name("a.fix");
  const std::string b = Name("b.fix");  // missing
  const struct {
    const char* what;
    wxString delimiter;
    std::string input;
    std::string fixups;
    const char* message;
  } cases[] = {
      {"two letters", "ab", input, "", "The Delimiter must be a single character unless it requires escaping when a "
                                       "preceding \\ is needed."},
      {"escape and two letters", "\\ab", input, "", "The Delimiter must be a single character unless it requires "
                                                    "escaping when a preceding \\ is needed."},
      {"delimiter before input", "ab", Name("none.txt"), b, "The Delimiter must be a single character unless it "
                                                            "requires escaping when a preceding \\ is needed."},
      {"no input", "", "", "", "You must supply a valid input filename."},
      {"input before fix-ups", "|", Name("none.txt"), b, "You must supply a valid input filename."},
      {"second fix-up missing", "", input, a + ";" + b, "The fixup file specified does not exist"},
      {"first fix-up missing", "", input, b + ";" + a, "The fixup file specified does not exist"},
      {"trailing semicolon", "", input, a + ";", "The fixup file specified does not exist"},
      {"leading semicolon", "", input, ";" + a, "The fixup file specified does not exist"},
      {"two semicolons", "", input, a + ";;" + a, "The fixup file specified does not exist"},
  };
  ShowPage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so the size check counts only this click's message.
    prompts.messages.clear();
    Type(IDC_DELIMITER, c.delimiter);
    Type(IDC_INPUT_FILE, c.input);
    Type(IDC_FIXUP_FILES, c.fixups);
    Click(torva, IDC_TORVA_CONVERT);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, c.message);
    EXPECT_EQ(prompts.messages[0].caption, ProgramName());
    EXPECT_EQ(prompts.messages[0].style, wxOK | wxICON_EXCLAMATION);
    EXPECT_EQ(prompts.messages[0].owner, torva);
  }
  // No refused case reached the engine.
  EXPECT_TRUE(record.calls.empty());
}

// One character passes as typed, and so does a backslash followed by one character ("\\t" is the
// two characters backslash and t). "§" is one character but two bytes, so it passes as its UTF-8
// bytes. An empty field passes as a null.
TEST_F(TorvaPage, AcceptedDelimitersGoAsTypedAndAnEmptyOneAsAbsent) {
  const struct {
    wxString typed;
    std::optional<std::string> passed;
  } cases[] = {
      {"", std::nullopt}, {"|", "|"}, {"\\t", "\\t"}, {"#", "#"}, {wxString::FromUTF8("\xc2\xa7"), "\xc2\xa7"},
  };
  ShowPage();
  Type(IDC_INPUT_FILE, input);
  for (const auto& c : cases) {
    Type(IDC_DELIMITER, c.typed);
    std::vector<std::optional<std::string>> arguments = ConvertOnce();
    ASSERT_EQ(arguments.size(), 7u);
    EXPECT_EQ(arguments[6], c.passed) << c.typed;
  }
  // Each of the five runs ends with only the load-complete message.
  for (const auto& message : prompts.messages) EXPECT_EQ(message.text, LoadZebString(IDS_LOAD_COMPLETE));
}

TEST_F(TorvaPage, ConvertHandsTheEngineTheSevenTextsInOrder) {
  dir.Write("a.fix", "");
  dir.Write("b.fix", "");
  // The sheet is shown around the run, so the enabled state recorded during the call is that of a
  // visible window.
  sheet->Show();
  ShowPage();
  Type(IDC_INPUT_FILE, input);
  Type(IDC_OUTPUT_FILE, "/load");
  Type(IDC_FIXUP_FILES, Name("a.fix") + ";" + Name("b.fix"));
  Type(IDC_DELIMITER, "#");
  Type(IDC_DEFAULT_MESSAGE, "Ask at the desk");
  Type(IDC_PRECEDING_TEXT, "Holdings:");
  SetUseFilter(true);
  Click(torva, IDC_TORVA_CONVERT);
  sheet->Hide();
  ASSERT_EQ(record.calls.size(), 1u);
  EXPECT_EQ(record.calls[0].arguments,
            (std::vector<std::optional<std::string>>{input, "/load", Name("a.fix") + ";" + Name("b.fix"),
                                                     "dedupekey.pl", "Ask at the desk", "Holdings:", "#"}));
  // During the call, the busy cursor is on and the sheet is disabled. Both are restored once the
  // call returns.
  EXPECT_TRUE(record.calls[0].busyCursor);
  // Clicks given to the shown sheet during the run are not acted on afterwards.
  EXPECT_FALSE(record.calls[0].sheetEnabled);
  EXPECT_FALSE(wxIsBusy());
  EXPECT_TRUE(sheet->IsEnabled());
  // Once the run's window has closed, the page says how it ended.
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "Conversion to VX format complete. Check the log file for any errors.");
  EXPECT_EQ(prompts.messages[0].caption, ProgramName());
  EXPECT_EQ(prompts.messages[0].style, wxOK | wxICON_INFORMATION);
}

TEST_F(TorvaPage, AnEmptyOutputDirectoryMeansTheProgramsFolderAndStaysEmpty) {
  ShowPage();
  Type(IDC_INPUT_FILE, input);
  // The executable's folder with a trailing native separator.
  const std::string folder = wxPathOnly(wxStandardPaths::Get().GetExecutablePath()).utf8_string() + NativePath("/");
  // Two runs show that the folder is passed each time and is never written back into the empty
  // field.
  for (int run = 0; run < 2; ++run) {
    std::vector<std::optional<std::string>> arguments = ConvertOnce();
    ASSERT_EQ(arguments.size(), 7u);
    EXPECT_EQ(arguments[1], folder);
    EXPECT_EQ(Edit(IDC_OUTPUT_FILE)->GetValue(), "");
  }
  Type(IDC_OUTPUT_FILE, "/load");
  // A typed output name passes exactly as typed.
  EXPECT_EQ(ConvertOnce().at(1), "/load");
}

// The filter name is passed only while the box is ticked. Unticked, the argument is "" (not a
// null) whatever name is in the field, and a ticked box with an empty name also gives "".
TEST_F(TorvaPage, TheFilterGoesOnlyWhileTheBoxIsTicked) {
  const struct {
    bool ticked;
    const char* name;
    const char* passed;
  } cases[] = {
      {false, "dedupekey.pl", ""},
      {true, "dedupekey.pl", "dedupekey.pl"},
      {true, "/site/filters/my filter.pl", "/site/filters/my filter.pl"},
      {true, "", ""},
      {false, "/site/filters/my filter.pl", ""},
  };
  ShowPage();
  Type(IDC_INPUT_FILE, input);
  for (const auto& c : cases) {
    SetUseFilter(c.ticked);
    Type(IDC_FILTER_NAME, c.name);
    EXPECT_EQ(ConvertOnce().at(3), c.passed) << c.ticked << " " << c.name;
  }
}

// Result 0 gives the load-complete message. Codes 117 and 119 get fixed texts. The step-failed and
// text-refused codes get a fixed heading, a blank line, then the engine's last message without its
// closing CR LF. Any other code becomes "Error " followed by the number.
TEST_F(TorvaPage, AFailedGenerationIsReportedUnderTheCaptionError) {
  const struct {
    int32_t result;
    const char* said;  // what the engine says meanwhile
    const char* text;  // null: the run is done
  } cases[] = {
      {0, nullptr, nullptr},
      {117, nullptr, "Unable to find Perl Interpreter"},
      {119, nullptr, "Unable to write batch file for executing Perl"},
      {ZEB_GENERATE_STEP_FAILED, "The holdings load stopped: lhdimport.pl failed. The load files are not complete.\r\n",
       "The holdings load stopped at a step that failed.\n\n"
       "The holdings load stopped: lhdimport.pl failed. The load files are not complete."},
      {ZEB_GENERATE_TEXT_REFUSED, "hdm.bat was not written: the input file \"\xce\xa9.txt\" holds a character\r\n",
       "A name or text cannot be handed to the Perl scripts unchanged on this system.\n\n"
       "hdm.bat was not written: the input file \"\xce\xa9.txt\" holds a character"},
      {5, nullptr, "Error 5"},
  };
  ShowPage();
  Type(IDC_INPUT_FILE, input);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    prompts.messages.clear();
    record.result = c.result;
    record.said = c.said;
    ConvertOnce();
    // A null text marks the success case; it is checked, and the loop moves to the next case.
    if (!c.text) {
      ASSERT_EQ(prompts.messages.size(), 1u);
      EXPECT_EQ(prompts.messages[0].text, LoadZebString(IDS_LOAD_COMPLETE));
      continue;
    }
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, wxString::FromUTF8(c.text));
    EXPECT_EQ(prompts.messages[0].caption, "Error");
    EXPECT_EQ(prompts.messages[0].style, wxOK | wxICON_EXCLAMATION);
    EXPECT_EQ(prompts.messages[0].owner, torva);
  }
}

TEST_F(TorvaPage, BrowseInputStartsAtTheCurrentNameAndAsksAgainUntilTheFileExists) {
  ShowPage();
  Type(IDC_INPUT_FILE, "/data/old.txt");
  prompts.fileAnswers = {wxString(Name("vanished.txt")), wxString(input)};
  Click(torva, IDC_BROWSE_INPUT);
  ASSERT_EQ(prompts.fileQuestions.size(), 2u);
  const FileRequest& request = prompts.fileQuestions[0].request;
  EXPECT_EQ(request.title, "Select the INPUT file");
  EXPECT_EQ(request.filterName, "All Files");
  EXPECT_EQ(request.pattern, "*.*");
  EXPECT_FALSE(request.save);
  EXPECT_EQ(request.initialDirectory, NativePath("/data").c_str());
  EXPECT_EQ(request.initialFile, "old.txt");
  EXPECT_EQ(prompts.fileQuestions[0].owner, torva);
  EXPECT_EQ(Edit(IDC_INPUT_FILE)->GetValue(), input);

  prompts.fileAnswers = {std::nullopt};
  Click(torva, IDC_BROWSE_INPUT);
  EXPECT_EQ(Edit(IDC_INPUT_FILE)->GetValue(), input);
  EXPECT_TRUE(record.calls.empty());
}

// Answers are consumed in order. one.fix is appended. gone.fix does not exist, so the same click
// asks again and appends two.fix. The final nullopt cancels and leaves the list unchanged, making
// four questions in all.
TEST_F(TorvaPage, BrowsingForFixupFilesJoinsThemWithSemicolons) {
  dir.Write("one.fix", "");
  dir.Write("two.fix", "");
  ShowPage();
  prompts.fileAnswers = {wxString(Name("one.fix")), wxString(Name("gone.fix")), wxString(Name("two.fix")),
                         std::nullopt};
  Click(torva, IDC_BROWSE_FIXUP);
  EXPECT_EQ(Edit(IDC_FIXUP_FILES)->GetValue(), Name("one.fix"));
  Click(torva, IDC_BROWSE_FIXUP);
  EXPECT_EQ(Edit(IDC_FIXUP_FILES)->GetValue(), Name("one.fix") + ";" + Name("two.fix"));
  Click(torva, IDC_BROWSE_FIXUP);  // cancelled
  EXPECT_EQ(Edit(IDC_FIXUP_FILES)->GetValue(), Name("one.fix") + ";" + Name("two.fix"));

  ASSERT_EQ(prompts.fileQuestions.size(), 4u);
  EXPECT_EQ(prompts.fileQuestions[0].request.title, "Select a Fixup file to use.");
  EXPECT_EQ(prompts.fileQuestions[0].request.filterName, "All Files");
  EXPECT_EQ(prompts.fileQuestions[0].request.pattern, "*.*");
  EXPECT_EQ(prompts.fileQuestions[0].request.initialFile, "");
  // Each dialog starts at the list's last name.
  EXPECT_EQ(prompts.fileQuestions[1].request.initialDirectory, dir.path().string());
  EXPECT_EQ(prompts.fileQuestions[1].request.initialFile, "one.fix");
  EXPECT_EQ(prompts.fileQuestions[3].request.initialFile, "two.fix");

  // A typed list grows the same way.
  Type(IDC_FIXUP_FILES, "typed.fix");
  // The typed name is kept and the chosen path is appended after a ';'.
  prompts.fileAnswers = {wxString(Name("one.fix"))};
  Click(torva, IDC_BROWSE_FIXUP);
  EXPECT_EQ(Edit(IDC_FIXUP_FILES)->GetValue(), "typed.fix;" + Name("one.fix"));
}

TEST_F(TorvaPage, BrowseFilterPutsTheChosenPathInTheField) {
  dir.Write("my filter.pl", "");
  ShowPage();
  SetUseFilter(true);
  // The first answer cancels and leaves the default name. The second takes the chosen path.
  prompts.fileAnswers = {std::nullopt, wxString(Name("my filter.pl"))};
  Click(torva, IDC_BROWSE_FILTER);
  EXPECT_EQ(Edit(IDC_FILTER_NAME)->GetValue(), "dedupekey.pl");
  Click(torva, IDC_BROWSE_FILTER);
  EXPECT_EQ(Edit(IDC_FILTER_NAME)->GetValue(), Name("my filter.pl"));
  ASSERT_EQ(prompts.fileQuestions.size(), 2u);
  const FileRequest& request = prompts.fileQuestions[0].request;
  EXPECT_EQ(request.title, "Select a filter to apply.");
  EXPECT_EQ(request.filterName, "Perl scripts");
  EXPECT_EQ(request.pattern, "*.pl");
  // The default name has no folder part, so the dialog gets an empty starting folder and the name
  // itself as its file.
  EXPECT_EQ(request.initialDirectory, "");
  EXPECT_EQ(request.initialFile, "dedupekey.pl");

  Type(IDC_INPUT_FILE, input);
  // The chosen path is what reaches the engine as the fourth text.
  EXPECT_EQ(ConvertOnce().at(3), Name("my filter.pl"));
}

}  // namespace
}  // namespace zeb::app::testing
