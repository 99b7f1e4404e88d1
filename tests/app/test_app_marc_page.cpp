// The MARC-to-ASCII page driven through its real controls: its layout from
// the template, its start-up state, the file choices, the checks before a
// conversion, the call of the engine and the progress box.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <cstring>

#include "dialog_builder.h"
#include "format_dialog.h"
#include "resource.h"
#include "scratch_folder.h"
#include "sheet_fixture.h"
#include "template_checks.h"
#include "templates/templates.h"

namespace zeb::app::testing {
namespace {

// Thirty characters exactly (26 letters and four digits), the most a format name shows in the
// list; the fixture adds a longer name that begins with them.
constexpr char kThirtyCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";

// Four formats are added in engine rows 0 to 3, and a small MARC file is written to the scratch
// folder so that an input name can point at a file that exists.
class MarcPage : public SheetTest {
 protected:
  void SetUp() override {
    // Rows in the engine's order; the list shows them sorted without regard to case.
    engine.AddFormat("USMARC");
    engine.AddFormat("OCLC Serials Union List");
    // Row 2 carries fields that the format definition test reads back: tag 200 with "a" for the
    // title and 23 with "b" for the ISSN.
    engine.AddFormat("aardvark local", 200, "a", 23, "b",
                     {MessageFieldSpec{2, ""}, {852, "abhIt"}, {866, "a"}, {0, ""}, {0, ""}, {0, ""}});
    // 38 characters. The list cuts it to the first 30, so it shows as kThirtyCharacters.
    engine.AddFormat(std::string(kThirtyCharacters) + "overflow");
    OpenSheet();
    // A full path into the scratch folder; the next line creates the file so the page's existence
    // check passes.
    input = Name("records.mrc");
    dir.Write("records.mrc", "00026     2200025   4500\x1e\x1d");
  }

  // The control is looked up by its template id on the page; wxStaticCast checks the type only in
  // debug builds.
  wxTextCtrl* Edit(int id) { return wxStaticCast(page->FindWindow(id), wxTextCtrl); }
  wxChoice* Formats() { return wxStaticCast(page->FindWindow(IDC_FORMAT_LIST), wxChoice); }
  void Type(int id, const wxString& text) { Edit(id)->SetValue(text); }
  // SetStringSelection answers false when no entry matches. The assert then leaves only this
  // helper, with the missing name in its message.
  void SelectFormat(const wxString& name) { ASSERT_TRUE(Formats()->SetStringSelection(name)) << name; }

  // Plain concatenation, so this relies on dir.dir() already ending in a path separator.
  std::string Name(const std::string& file) const { return dir.dir() + file; }

  ScratchFolder dir;
  // The absolute name of records.mrc, used wherever a case needs an input that passes the check.
  std::string input;
};

TEST_F(MarcPage, ControlsFollowTheTemplate) {
  ExpectControlsFollowTemplate(page, kMarcConvertTemplate);
  // Windows makes a button that has the focus the default for as long as it
  // has it; the sheet's own default is what Enter presses otherwise.
  sheet->SetTmpDefaultItem(nullptr);
  // Clearing the temporary default first means the answer is the sheet's own default, whichever
  // control has the focus.
  EXPECT_EQ(sheet->GetDefaultItem(), page->FindWindow(IDC_CONVERT));
  EXPECT_TRUE(Edit(IDC_PROGRESS)->IsMultiLine());
  EXPECT_FALSE(Edit(IDC_PROGRESS)->IsEditable());
  // Only the width is compared: at least the template's 366 dialog units, converted to pixels for
  // this font.
  EXPECT_GE(page->GetMinSize().GetWidth(), page->ConvertDialogToPixels(wxSize(366, 253)).GetWidth());
}

TEST_F(MarcPage, TabVisitsTheControlsInTemplateOrder) {
  // wxWidgets moves the keyboard focus through children in the order of the children list. Keeping
  // only the focusable ones, in that order, gives the Tab sequence as template ids.
  std::vector<int> order;
  for (wxWindow* child : page->GetChildren())
    if (child->CanAcceptFocusFromKeyboard()) order.push_back(child->GetId());
  EXPECT_EQ(order, (std::vector<int>{1012, 1013, 1016, 1017, 1071, 1072, 1021, 1020, 1024, 1025, 1028, 1067, 1069,
                                     1057}));
}

TEST_F(MarcPage, StartsEmptyWithIntervalZeroAndTheFormatsSorted) {
  EXPECT_EQ(Edit(IDC_INPUT_FILE)->GetValue(), "");
  EXPECT_EQ(Edit(IDC_OUTPUT_FILE)->GetValue(), "");
  EXPECT_EQ(Edit(IDC_INTERVAL)->GetValue(), "0");
  EXPECT_EQ(Edit(IDC_PROGRESS)->GetValue(), "");
  // A name that fills its 30 characters is shown without what follows it.
  EXPECT_EQ(Formats()->GetStrings(),
            wxArrayString(4, std::array<wxString, 4>{"aardvark local", kThirtyCharacters, "OCLC Serials Union List",
                                                     "USMARC"}
                                 .data()));
  // ItemData maps each entry back to its engine row. With a case-blind sort, "aardvark local"
  // comes before "ABCD…", since 'a' is less than 'b'. That gives rows 2, 3, 1, 0.
  std::vector<intptr_t> rows;
  for (unsigned i = 0; i < Formats()->GetCount(); ++i) rows.push_back(ItemData(Formats(), static_cast<int>(i)));
  EXPECT_EQ(rows, (std::vector<intptr_t>{2, 3, 1, 0}));
  EXPECT_EQ(Formats()->GetSelection(), 0);
  // The count includes the truncated name: every engine row is kept.
  EXPECT_EQ(page->m_nFormats, 4);
}

TEST_F(MarcPage, ConvertRefusesAMissingInputOrOutputName) {
  // An input name that is empty or in a folder that does not exist fails the same check. The
  // output is checked only once the input passes, so each click yields exactly one message.
  const struct {
    const char* input;  // "<input>": the existing MARC file
    const char* output;
    const char* message;
  } cases[] = {
      {"", "", "You must supply a valid input filename."},
      {"", "out.txt", "You must supply a valid input filename."},
      {"/no/such/folder/records.mrc", "out.txt", "You must supply a valid input filename."},
      {"<input>", "", "You must supply a output filename."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    prompts.messages.clear();
    // The table can hold only literals, so "<input>" is replaced here by the fixture's real path.
    Type(IDC_INPUT_FILE, std::string(c.input) == "<input>" ? wxString(input) : wxString(c.input));
    Type(IDC_OUTPUT_FILE, c.output);
    Click(page, IDC_CONVERT);
    // Each failed check must show exactly one warning, owned by the page, before anything reaches
    // the engine.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, c.message);
    EXPECT_EQ(prompts.messages[0].style, wxOK | wxICON_EXCLAMATION);
    EXPECT_EQ(prompts.messages[0].owner, page);
  }
  // No case got far enough to call the engine or record an output for the sheet.
  EXPECT_TRUE(engine.converts.empty());
  EXPECT_EQ(engine.outputToScreenCalls, 0);
  EXPECT_TRUE(sheet->m_strAsciiFile.empty());
}

TEST_F(MarcPage, ConvertHandsTheEngineExactlyWhatThePageHolds) {
  SelectFormat("OCLC Serials Union List");
  Type(IDC_INPUT_FILE, input);
  Type(IDC_OUTPUT_FILE, Name("out.txt"));
  Type(IDC_INTERVAL, "12");
  Click(page, IDC_CONVERT);
  ASSERT_EQ(engine.converts.size(), 1u);
  const FakeEngine::ConvertCall& call = engine.converts[0];
  // 1 is the engine row of "OCLC Serials Union List", the second format added. The flags are 0
  // because "recover" is unchecked, and the log and holdings stay absent because none was chosen.
  EXPECT_EQ(call.type, 1);
  EXPECT_EQ(call.flags, 0u);
  EXPECT_EQ(call.input, input);
  EXPECT_EQ(call.output, Name("out.txt"));
  EXPECT_EQ(call.log, std::nullopt);
  EXPECT_EQ(call.holdings, std::nullopt);
  EXPECT_EQ(call.interval, "12");
  EXPECT_TRUE(call.busyCursor);
  // The page passes itself as the user value, so the engine's callback can find the page whose box
  // the messages belong to.
  EXPECT_EQ(call.userValue, reinterpret_cast<intptr_t>(page));
  EXPECT_EQ(call.callback, &CMarcConvert::OutputCallback);
  EXPECT_EQ(engine.outputToScreenCalls, 1);
  // A conversion the engine took records its output as the file the sheet's second stage reads.
  EXPECT_EQ(sheet->m_strAsciiFile, Name("out.txt"));
  EXPECT_TRUE(prompts.messages.empty());

  // An empty interval field reaches the engine as an empty text; the first
  // entry of the list is the alphabetically first name, row 2.
  Formats()->SetSelection(0);
  Type(IDC_INTERVAL, "");
  Click(page, IDC_CONVERT);
  ASSERT_EQ(engine.converts.size(), 2u);
  // Index 0 of the sorted list is "aardvark local", engine row 2, not row 0.
  EXPECT_EQ(engine.converts[1].type, 2);
  EXPECT_EQ(engine.converts[1].interval, "");

  // "Go on past damaged records" starts unchecked; checked, it is the
  // recovery option, beside the row.
  wxCheckBox* recover = wxStaticCast(page->FindWindow(IDC_RECOVER), wxCheckBox);
  EXPECT_FALSE(recover->IsChecked());
  recover->SetValue(true);
  Click(page, IDC_CONVERT);
  ASSERT_EQ(engine.converts.size(), 3u);
  EXPECT_EQ(engine.converts[2].type, 2);
  // Recovery adds only its own bit; the row stays 2.
  EXPECT_EQ(engine.converts[2].flags, static_cast<uint32_t>(ZEB_CONVERT_RECOVER));

  // "Characters in the output" starts at the records' own bytes; each
  // entry is the setting of its number.
  wxChoice* charset = wxStaticCast(page->FindWindow(IDC_CHARSET), wxChoice);
  EXPECT_EQ(engine.converts[2].charset, static_cast<uint32_t>(ZEB_CHARSET_AS_READ));
  ASSERT_EQ(charset->GetCount(), 3u);
  EXPECT_EQ(charset->GetString(0), "As in the records");
  for (const uint32_t value : {ZEB_CHARSET_UTF8, ZEB_CHARSET_CP1252}) {
    // The entry index is the setting's number, so selecting by value picks the matching entry.
    charset->SetSelection(static_cast<int>(value));
    Click(page, IDC_CONVERT);
    EXPECT_EQ(engine.converts.back().charset, value);
  }
  EXPECT_EQ(charset->GetString(ZEB_CHARSET_CP1252), "Windows code page 1252 (Western European)");
}

// "Holdings file" starts empty and its Browse button asks for a file that
// exists; a name there goes with the conversion, none means one file.
TEST_F(MarcPage, AHoldingsFileGoesWithTheConversion) {
  EXPECT_EQ(Edit(IDC_HOLDINGS_FILE)->GetValue(), "");
  dir.Write("holdings.mrc", "");
  prompts.fileAnswers = {wxString(Name("holdings.mrc"))};
  Click(page, IDC_BROWSE_HOLDINGS);
  ASSERT_EQ(prompts.fileQuestions.size(), 1u);
  EXPECT_EQ(prompts.fileQuestions[0].request.title, "Select a file of holdings records...");
  EXPECT_EQ(Edit(IDC_HOLDINGS_FILE)->GetValue(), Name("holdings.mrc"));
  Type(IDC_INPUT_FILE, input);
  Type(IDC_OUTPUT_FILE, Name("out.txt"));
  Click(page, IDC_CONVERT);
  // An emptied field is sent as no holdings at all, not as an empty name.
  Type(IDC_HOLDINGS_FILE, "");
  Click(page, IDC_CONVERT);
  ASSERT_EQ(engine.converts.size(), 2u);
  EXPECT_EQ(engine.converts[0].holdings, Name("holdings.mrc"));
  EXPECT_EQ(engine.converts[1].holdings, std::nullopt);
}

TEST_F(MarcPage, ALogFileOnceChosenGoesWithEveryLaterConversion) {
  Type(IDC_INPUT_FILE, input);
  // The output name is not checked against the disk, so a bare relative name is accepted.
  Type(IDC_OUTPUT_FILE, "out.txt");
  // The answers are used in order: the first click gets first.log, the second second.log, and the
  // third is cancelled (nullopt). So the last conversion uses second.log.
  prompts.fileAnswers = {wxString(Name("first.log")), wxString(Name("second.log")), std::nullopt};
  Click(page, IDC_LOG_FILE);
  ASSERT_EQ(prompts.fileQuestions.size(), 1u);
  const FileRequest& request = prompts.fileQuestions[0].request;
  EXPECT_EQ(request.title, "Specify a log file...");
  EXPECT_EQ(request.filterName, "Log Files");
  EXPECT_EQ(request.pattern, "*.*");
  EXPECT_TRUE(request.save);
  EXPECT_EQ(prompts.fileQuestions[0].owner, page);
  Click(page, IDC_CONVERT);
  Click(page, IDC_LOG_FILE);
  Click(page, IDC_LOG_FILE);  // cancelled: the choice before stays
  Click(page, IDC_CONVERT);
  ASSERT_EQ(engine.converts.size(), 2u);
  EXPECT_EQ(engine.converts[0].log, Name("first.log"));
  EXPECT_EQ(engine.converts[1].log, Name("second.log"));
}

TEST_F(MarcPage, BrowseInputAsksAgainUntilTheChosenFileExists) {
  // vanished.mrc was never written, so the page asks again. The second answer exists, which makes
  // two questions; the second is checked below.
  prompts.fileAnswers = {wxString(Name("vanished.mrc")), wxString(input)};
  Click(page, IDC_BROWSE_INPUT);
  ASSERT_EQ(prompts.fileQuestions.size(), 2u);
  const FileRequest& request = prompts.fileQuestions[1].request;
  EXPECT_EQ(request.title, "Select a MARC file for Input...");
  EXPECT_EQ(request.filterName, "MARC Files");
  EXPECT_EQ(request.pattern, "*.*");
  EXPECT_FALSE(request.save);
  EXPECT_EQ(Edit(IDC_INPUT_FILE)->GetValue(), input);

  // Cancelling keeps the name already in the field.
  prompts.fileAnswers = {std::nullopt};
  Click(page, IDC_BROWSE_INPUT);
  EXPECT_EQ(Edit(IDC_INPUT_FILE)->GetValue(), input);
}

TEST_F(MarcPage, BrowseOutputSetsTheSheetsAsciiFileWithoutAConversion) {
  Type(IDC_OUTPUT_FILE, "typed.txt");
  // The first Browse is cancelled and leaves the typed text and the sheet's file alone. The second
  // sets the field, the page's member and the sheet's file, without any call to the engine.
  prompts.fileAnswers = {std::nullopt, wxString(Name("chosen.txt"))};
  Click(page, IDC_BROWSE_OUTPUT);
  EXPECT_EQ(Edit(IDC_OUTPUT_FILE)->GetValue(), "typed.txt");
  EXPECT_TRUE(sheet->m_strAsciiFile.empty());
  Click(page, IDC_BROWSE_OUTPUT);
  ASSERT_EQ(prompts.fileQuestions.size(), 2u);
  const FileRequest& request = prompts.fileQuestions[1].request;
  EXPECT_EQ(request.title, "Specify an output file...");
  EXPECT_EQ(request.filterName, "All Files");
  EXPECT_TRUE(request.save);
  EXPECT_EQ(Edit(IDC_OUTPUT_FILE)->GetValue(), Name("chosen.txt"));
  EXPECT_EQ(page->m_strOutputFile, Name("chosen.txt"));
  EXPECT_EQ(sheet->m_strAsciiFile, Name("chosen.txt"));
  EXPECT_TRUE(engine.converts.empty());
}

TEST_F(MarcPage, ARefusedRunLeavesTheSecondPagesInputAsItWas) {
  Type(IDC_INPUT_FILE, input);
  Type(IDC_OUTPUT_FILE, Name("good.txt"));
  // runMessages is what the fake engine reports. An "Error 1 : …" line is how a run is refused
  // here.
  engine.runMessages = {"Conversion complete : records processed 1 records output 1\r\n"};
  Click(page, IDC_CONVERT);
  EXPECT_EQ(sheet->m_strAsciiFile, Name("good.txt"));

  // Each refusal: the name typed for the output is not what the second
  // stage reads, while the last good one stays.
  for (const char* refusal : {"Error 1 : Output file is the input file\r\n", "Error 1 : Log file is the input file\r\n",
                              "Error 1 : Log file is the output file\r\n"}) {
    // The output is made the same as the input, so each refusal message matches the case it names.
    Type(IDC_OUTPUT_FILE, input);
    engine.runMessages = {refusal};
    Click(page, IDC_CONVERT);
    EXPECT_EQ(sheet->m_strAsciiFile, Name("good.txt")) << refusal;
  }
  // A name browsed for and then refused is not kept either.
  prompts.fileAnswers = {wxString(input)};
  Click(page, IDC_BROWSE_OUTPUT);
  engine.runMessages = {"Error 1 : Output file is the input file\r\n"};
  Click(page, IDC_CONVERT);
  // Browsing had already replaced good.txt with the input's name. The refusal then leaves the
  // sheet's file empty instead of going back to good.txt.
  EXPECT_TRUE(sheet->m_strAsciiFile.empty()) << sheet->m_strAsciiFile;
}

TEST_F(MarcPage, ProgressBoxCollectsTheMessagesOfEveryRun) {
  Type(IDC_INPUT_FILE, input);
  Type(IDC_OUTPUT_FILE, "out.txt");
  engine.runMessages = {"Conversion underway. Please wait\r\n",
                        "Conversion complete : records processed 3 records output 2\r\n", "Errors 0 Warnings 1\r\n"};
  Click(page, IDC_CONVERT);
  // The page's log keeps the engine's text exactly as sent, including the "\r\n" endings.
  EXPECT_EQ(page->m_strLog,
            "Conversion underway. Please wait\r\nConversion complete : records processed 3 records output 2\r\n"
            "Errors 0 Warnings 1\r\n");
  // In the box, each "\r\n" becomes "\n".
  EXPECT_EQ(Edit(IDC_PROGRESS)->GetValue(),
            "Conversion underway. Please wait\nConversion complete : records processed 3 records output 2\n"
            "Errors 0 Warnings 1\n");

  // A second run's messages go below the first run's; nothing is added between them.
  engine.runMessages = {"Error 1 : Cannot open input file\r\n", "\rOut of memory. Job halted\r", "100%"};
  Click(page, IDC_CONVERT);
  EXPECT_EQ(page->m_strLog,
            "Conversion underway. Please wait\r\nConversion complete : records processed 3 records output 2\r\n"
            "Errors 0 Warnings 1\r\nError 1 : Cannot open input file\r\n\rOut of memory. Job halted\r100%");
  // A lone "\r" also becomes "\n". The "\r\n" before "\rOut of memory" plus that "\r" gives
  // "\n\n", and the final "100%" stays without a line end.
  EXPECT_EQ(Edit(IDC_PROGRESS)->GetValue(),
            "Conversion underway. Please wait\nConversion complete : records processed 3 records output 2\n"
            "Errors 0 Warnings 1\nError 1 : Cannot open input file\n\nOut of memory. Job halted\n100%");
}

TEST_F(MarcPage, ProgressBoxKeepsItsLastLineInView) {
  // Shown so the box has a real size and scroll position; a hidden control reports no usable
  // coordinates.
  sheet->Show();
  Settle(300);
  // 200 lines plus a last one without a line end, far more than the box can show at once.
  for (int i = 1; i <= 200; ++i) page->AppendLog("line " + std::to_string(i) + "\r\n");
  page->AppendLog("the end");
  Settle(300);
  wxTextCtrl* box = Edit(IDC_PROGRESS);
  // The last character's y must fall inside the client area while the first one's is above it
  // (negative), which proves the box scrolled down to its end.
  const wxPoint last = box->PositionToCoords(box->GetLastPosition());
  const wxPoint first = box->PositionToCoords(0);
  EXPECT_GE(last.y, 0);
  EXPECT_LT(last.y, box->GetClientSize().GetHeight());
  EXPECT_LT(first.y, 0);  // scrolled away from the top
  sheet->Hide();
}

TEST_F(MarcPage, FormatDefinitionHandsTheSelectedRowsFieldsToTheSlots) {
  SelectFormat("aardvark local");
  // The dialog has tests of its own; here its modal run is cancelled at once.
  wxTEST_DIALOG(Click(page, IDC_FORMAT_DEFINITION), wxExpectDismissableModal<CFormatDefinitionDlg>(wxID_CANCEL));
  EXPECT_EQ(page->m_slots.ids[rules::kTitleSlot].tag, 200);
  EXPECT_STREQ(page->m_slots.ids[rules::kTitleSlot].text.data(), "a");
  EXPECT_EQ(page->m_slots.ids[rules::kIssnSlot].tag, 23);
  EXPECT_STREQ(page->m_slots.ids[rules::kIssnSlot].text.data(), "b");
  // Message slot 0 reads 0 even though row 2's first spec carries 2.
  EXPECT_EQ(page->m_slots.messages[0].tag, 0);
  EXPECT_EQ(page->m_slots.messages[1].tag, 852);
  EXPECT_STREQ(page->m_slots.messages[1].text.data(), "abhIt");
  EXPECT_EQ(page->m_slots.messages[2].tag, 866);
  EXPECT_EQ(page->m_slots.messages[3].tag, 0);
  // One read when the sheet opened and one more on this click.
  EXPECT_EQ(engine.knownTypesCalls, 2);  // the table is read again first
  EXPECT_TRUE(prompts.messages.empty());
}

}  // namespace
}  // namespace zeb::app::testing
