// The format definition dialog driven through its real controls: its layout
// from the template, the fields it shows for a format, what counts as a
// change, what it stores and where, a save the engine refuses, and help;
// and the MARC page's side: opening it for the selected format and adding a
// format saved under a new name to the list.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialog_builder.h"
#include "format_dialog.h"
#include "real_engine_fixture.h"
#include "resource.h"
#include "sheet_fixture.h"
#include "template_checks.h"
#include "templates/templates.h"

namespace zeb::app::testing {
namespace {

using rules::Divider;
using rules::DividerFromName;
using rules::kIssnSlot;
using rules::kTitleSlot;
using rules::MessageRow;
using rules::MessageSpecs;

// Puts a SaveFormat in place of the fake engine's that records every call
// and, when it answers 1, changes the fake engine's table as the engine
// does (a new row at the end, or the row replaced).
class RecordingSaves {
 public:
  // Copies the call table in use, swaps in Save for its SaveFormat alone and installs the copy, so
  // every other call still reaches the fake engine; the table in use before is kept for the
  // destructor.
  explicit RecordingSaves(FakeEngine& engine) : m_engine(engine), m_calls(Engine()) {
    // Save has no user value among its arguments, so it finds this object through the static
    // pointer; only one RecordingSaves can be live at a time.
    s_self = this;
    m_calls.SaveFormat = &Save;
    m_previous = UseEngine(&m_calls);
  }
  ~RecordingSaves() {
    // Puts the earlier call table back before the pointer is cleared, so no call can reach Save
    // after this object is gone.
    UseEngine(m_previous);
    s_self = nullptr;
  }

  // One save as the dialog passed it: the row index, the format row and all ZEB_SPEC_SLOTS message
  // specs, copied so the test can read them after the dialog is gone.
  struct Call {
    int32_t index;
    FormatEntry entry;
    MessageSpecs specs;
  };
  std::vector<Call> calls;
  // What Save returns; any value other than 1 leaves the fake engine's table as it was.
  int32_t answer = 1;
  std::string said;  // sent through the registered receiver during the call

 private:
  // Records the call first, then sends `said` through the receiver the caller registered, if any,
  // while the call is still running, and only then answers.
  static int32_t Save(int32_t index, const FormatEntry* entry, const MessageFieldSpec* specs) {
    RecordingSaves& self = *s_self;
    Call call{index, *entry, {}};
    // The specs pointer is read as exactly ZEB_SPEC_SLOTS entries.
    std::copy(specs, specs + ZEB_SPEC_SLOTS, call.specs.begin());
    self.calls.push_back(call);
    if (!self.said.empty() && self.m_engine.callback) self.m_engine.callback(self.said.c_str(), self.m_engine.userValue);
    if (self.answer != 1) return self.answer;
    // An index equal to the row count appends, e.g. 4 with rows 0 to 3; any smaller index replaces
    // that row, and at() throws for an index past the end.
    const auto row = static_cast<size_t>(index);
    if (row == self.m_engine.formats.size()) {
      self.m_engine.formats.push_back(call.entry);
      self.m_engine.messages.push_back(call.specs);
    } else {
      self.m_engine.formats.at(row) = call.entry;
      self.m_engine.messages.at(row) = call.specs;
    }
    return 1;
  }

  static inline RecordingSaves* s_self = nullptr;
  FakeEngine& m_engine;
  EngineCalls m_calls;
  const EngineCalls* m_previous;
};

std::string Text(const MessageFieldSpec& spec) { return spec.text; }
// strnlen is bounded by the field's size, so a name that fills the whole field with no terminating
// zero is still read only within it.
std::string Name(const FormatEntry& entry) { return std::string(entry.name, strnlen(entry.name, sizeof entry.name)); }

// Acting on the dialog's controls as a user does: each produces the event
// that the user's action produces.
class DialogHand {
 public:
  explicit DialogHand(wxDialog* dialog) : m_dialog(dialog) {}

  wxTextCtrl* Edit(int id) const { return wxStaticCast(m_dialog->FindWindow(id), wxTextCtrl); }
  // Dividers have consecutive ids, one per row, from IDC_DIVIDER_1.
  wxChoice* Divider(int row) const { return wxStaticCast(m_dialog->FindWindow(IDC_DIVIDER_1 + row), wxChoice); }
  wxCheckBox* Box(int id) const { return wxStaticCast(m_dialog->FindWindow(id), wxCheckBox); }
  wxCheckBox* Separate() const { return Box(IDC_SEPARATE_HOLDINGS); }
  wxCheckBox* Follow() const { return Box(IDC_HOLDINGS_FOLLOW); }
  wxString OkLabel() const { return m_dialog->FindWindow(IDOK)->GetLabel(); }

  // Replaces the text of a field, as typing over it does.
  void Type(int id, const wxString& text) const { Edit(id)->SetValue(text); }
  // Tag and codes ids interleave, two per row: row 4's codes control is IDC_MESSAGE_SUBFIELDS_1 +
  // 8. SetValue sends the text event that typing sends, so the dialog's change handling runs.
  void TypeRow(int row, const wxString& tag, const wxString& codes) const {
    Type(IDC_MESSAGE_TAG_1 + 2 * row, tag);
    Type(IDC_MESSAGE_SUBFIELDS_1 + 2 * row, codes);
  }
  void Choose(int row, const wxString& divider) const {
    wxChoice* list = Divider(row);
    // SetStringSelection sends no event, so the choice event is built and sent by hand; a divider
    // name not in the list fails the test here.
    ASSERT_TRUE(list->SetStringSelection(divider)) << divider;
    wxCommandEvent chosen(wxEVT_CHOICE, list->GetId());
    chosen.SetEventObject(list);
    chosen.SetInt(list->GetSelection());
    chosen.SetString(divider);
    list->ProcessWindowEvent(chosen);
  }
  void ToggleSeparate() const { Toggle(IDC_SEPARATE_HOLDINGS); }
  void ToggleFollow() const { Toggle(IDC_HOLDINGS_FOLLOW); }
  void Toggle(int id) const {
    wxCheckBox* box = Box(id);
    // SetValue on a check box sends no event either, so the click is sent after the state is
    // flipped, carrying the new state.
    box->SetValue(!box->GetValue());
    wxCommandEvent clicked(wxEVT_CHECKBOX, box->GetId());
    clicked.SetEventObject(box);
    clicked.SetInt(box->GetValue());
    box->ProcessWindowEvent(clicked);
  }
  // A key as the dialog first sees it.
  void Press(int key) const {
    // wxEVT_CHAR_HOOK reaches the dialog before any control sees the key, so F1 and Escape are
    // handled at the dialog whatever has focus.
    wxKeyEvent pressed(wxEVT_CHAR_HOOK);
    pressed.m_keyCode = key;
    pressed.SetEventObject(m_dialog);
    m_dialog->ProcessWindowEvent(pressed);
  }

  // The fields of a row: tag, codes and the divider selected.
  MessageRow Row(int row) const {
    // The divider name is turned back into the enum so a row compares whole against a MessageRow.
    return {Edit(IDC_MESSAGE_TAG_1 + 2 * row)->GetValue().utf8_string(),
            Edit(IDC_MESSAGE_SUBFIELDS_1 + 2 * row)->GetValue().utf8_string(),
            DividerFromName(Divider(row)->GetStringSelection().utf8_string())};
  }

 private:
  wxDialog* m_dialog;
};

// Slots as the page fills them: title, ISSN and message items 1, 2, ...
FieldSlots Slots(int16_t titleTag, const char* titleCodes, int16_t issnTag, const char* issnCodes,
                 std::initializer_list<std::pair<int16_t, const char*>> items) {
  // Zeroed first, so strncpy with one less than the width always leaves a terminating zero, and
  // unused slots keep tag 0.
  FieldSlots slots{};
  slots.ids[kTitleSlot].tag = titleTag;
  std::strncpy(slots.ids[kTitleSlot].text.data(), titleCodes, ZEB_SPEC_TEXT_WIDTH - 1);
  slots.ids[kIssnSlot].tag = issnTag;
  std::strncpy(slots.ids[kIssnSlot].text.data(), issnCodes, ZEB_SPEC_TEXT_WIDTH - 1);
  // Message slot 0 stays zero; the items start at slot 1.
  size_t k = 1;
  for (const auto& [tag, text] : items) {
    slots.messages[k].tag = tag;
    std::strncpy(slots.messages[k].text.data(), text, ZEB_SPEC_TEXT_WIDTH - 1);
    ++k;
  }
  return slots;
}

// The last of the four rows the fixture's engine holds, "Local B"; a save under an unchanged name
// goes to this row.
constexpr int kEditedRow = 3;

// The dialog on its own, shown without a modal run, over a fake engine of
// four rows.
class FormatDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four rows, so a save under a new name is expected at index 4.
    for (const char* name : {"OCLC Serials Union List", "USMARC", "Local A", "Local B"}) engine.AddFormat(name);
  }
  void TearDown() override {
    // Tests that destroy the dialog themselves set the pointer to null first, so it is not
    // destroyed twice.
    if (dialog) dialog->Destroy();
  }

  // Slots, name and index are set before Show because showing the dialog fills its controls from
  // them.
  void Open(const FieldSlots& fields, int16_t separate = 1, const wxString& name = "Local B") {
    slots = fields;
    dialog = new CFormatDefinitionDlg;
    dialog->SetSlots(slots, separate);
    dialog->SetFormatName(name);
    dialog->SetFormatIndex(kEditedRow);
    dialog->Show();
    // The hand is rebuilt for each dialog, since a test may open several in turn.
    hand = DialogHand(dialog);
  }
  // The 500 item mixes codes with and without a trailing '*', the third item has tag 0, and the
  // 866 item has every code starred.
  void OpenUsual() { Open(Slots(245, "anp", 22, "a", {{852, "abhIt"}, {500, "abc*d*"}, {0, ""}, {866, "z*"}})); }

  FakeEngine engine;
  RecordingSaves saves{engine};
  ScriptedPrompts prompts;
  RecordingHelp help;
  FieldSlots slots{};
  CFormatDefinitionDlg* dialog = nullptr;
  DialogHand hand{nullptr};
};

TEST_F(FormatDialog, ControlsFollowTheTemplate) {
  OpenUsual();
  EXPECT_EQ(dialog->GetTitle(), "MARC Format Definition...");
  ExpectControlsFollowTemplate(dialog, kFormatDefinitionTemplate);
  std::vector<int> focusOrder;
  // The toolkit's keyboard order follows the order of the children, so this collects the tab order
  // the dialog was built with.
  for (wxWindow* child : dialog->GetChildren())
    if (child->CanAcceptFocusFromKeyboard()) focusOrder.push_back(child->GetId());
  const std::vector<int> expected{1,    2,    1031, 1032, 1033, 1036, 1037, 1040, 1041, 1051, 1042, 1043, 1052,
                                  1044, 1045, 1053, 1046, 1047, 1054, 1048, 1049, 1055, 9,    1061, 1066};
  EXPECT_EQ(focusOrder, expected);
  EXPECT_EQ(dialog->GetDefaultItem(), dialog->FindWindow(IDOK));
  for (int row = 0; row < kMessageRows; ++row)
    EXPECT_EQ(hand.Divider(row)->GetStrings(), wxArrayString(2, std::array<wxString, 2>{"Linefeed", "Space"}.data()));
  // The size is given in dialog units and converted for the font in use, so the check holds at any
  // font size.
  EXPECT_GE(dialog->GetClientSize().GetWidth(), dialog->ConvertDialogToPixels(wxSize(318, 234)).GetWidth());
  EXPECT_GE(dialog->GetClientSize().GetHeight(), dialog->ConvertDialogToPixels(wxSize(318, 234)).GetHeight());
}

TEST_F(FormatDialog, ShowsTheFormatWithMixedItemsSplitAndCountsNoChange) {
  // The title codes are longer than six characters and the name longer than thirty, to show that
  // both are cut.
  Open(Slots(245, "anpqrstuvw", 22, "a", {{852, "abhIt"}, {500, "abc*d*"}, {0, "ignored"}, {866, "z*"}}), 1,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123overflow");
  // The name is cut to its first 30 characters.
  EXPECT_EQ(hand.Edit(IDC_FORMAT_NAME)->GetValue(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  EXPECT_EQ(hand.Edit(IDC_TITLE_TAG)->GetValue(), "245");
  // Only six title codes are kept: "anpqrstuvw" shows as "anpqrs".
  EXPECT_EQ(hand.Edit(IDC_TITLE_SUBFIELDS)->GetValue(), "anpqrs");
  // The tag shows as three digits with leading zeros, so 22 reads "022".
  EXPECT_EQ(hand.Edit(IDC_ISSN_TAG)->GetValue(), "022");
  EXPECT_EQ(hand.Edit(IDC_ISSN_SUBFIELDS)->GetValue(), "a");
  // Five rows from four items: 500 "abc*d*" splits into "ab" with Space and "cd" with Linefeed,
  // starred codes going to the Linefeed row; the tag-0 item shows empty whatever its text, and
  // "z*" becomes "z" with Linefeed.
  const MessageRow rows[] = {{"852", "abhIt", Divider::Space},
                             {"500", "ab", Divider::Space},
                             {"500", "cd", Divider::Linefeed},
                             {"", "", Divider::Space},
                             {"866", "z", Divider::Linefeed}};
  for (int row = 0; row < kMessageRows; ++row) EXPECT_TRUE(hand.Row(row) == rows[row]) << "row " << row + 1;
  EXPECT_TRUE(hand.Separate()->IsChecked());
  EXPECT_EQ(hand.OkLabel(), "OK");
  // Filling the controls on opening counts as neither a change nor a rename.
  EXPECT_FALSE(dialog->m_bChanged);
  EXPECT_FALSE(dialog->m_bRenamed);
}

TEST_F(FormatDialog, EveryKindOfChangeRelabelsOkSave) {
  const struct {
    const char* what;
    std::function<void(const DialogHand&)> change;
    bool renamed;
  } cases[] = {
      {"title tag", [](const DialogHand& h) { h.Type(IDC_TITLE_TAG, "246"); }, false},
      {"title codes", [](const DialogHand& h) { h.Type(IDC_TITLE_SUBFIELDS, "a"); }, false},
      {"ISSN tag", [](const DialogHand& h) { h.Type(IDC_ISSN_TAG, "023"); }, false},
      {"ISSN codes", [](const DialogHand& h) { h.Type(IDC_ISSN_SUBFIELDS, "z"); }, false},
      {"tag of row 1", [](const DialogHand& h) { h.Type(1040, "853"); }, false},
      {"codes of row 5", [](const DialogHand& h) { h.Type(1049, "x"); }, false},
      {"divider of row 4", [](const DialogHand& h) { h.Choose(3, "Linefeed"); }, false},
      {"separate box", [](const DialogHand& h) { h.ToggleSeparate(); }, false},
      {"follow box", [](const DialogHand& h) { h.ToggleFollow(); }, false},
      {"name", [](const DialogHand& h) { h.Type(IDC_FORMAT_NAME, "Local C"); }, true},
  };
  // Each case gets a fresh dialog, so one change cannot hide another's effect.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenUsual();
    c.change(hand);
    EXPECT_EQ(hand.OkLabel(), "Save");
    EXPECT_TRUE(dialog->m_bChanged);
    // Only the name field sets m_bRenamed.
    EXPECT_EQ(dialog->m_bRenamed, c.renamed);
    // Set to null so TearDown does not destroy it again.
    dialog->Destroy();
    dialog = nullptr;
  }
}

// The two holdings boxes as the flag they are opened with shows them, and
// as they store it after the user's clicks: the second box only counts,
// and can only be ticked, while the first is ticked.
TEST_F(FormatDialog, HoldingsFollowBoxGoesWithTheSeparateBoxAndTheyStoreTheFlag) {
  const struct {
    int16_t opened;
    bool shownSeparate;
    bool shownFollow;
    const char* clicks;  // S: the separate box, F: the follow box, T: the title tag typed over
    bool followEnabled;  // after the clicks
    bool followTicked;
    int16_t stored;
  } cases[] = {
      {0, false, false, "T", false, false, 0},
      {0, false, false, "SF", true, true, 2},
      {1, true, false, "T", true, false, 1},
      {1, true, false, "F", true, true, 2},
      {2, true, true, "T", true, true, 2},
      {2, true, true, "F", true, false, 1},
      // Unticking the first box clears the second, also when it is ticked again.
      {2, true, true, "S", false, false, 0},
      {2, true, true, "SS", true, false, 1},
      // A value this program does not know shows as separate records.
      {7, true, false, "T", true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "opened with " << c.opened << ", clicks " << c.clicks);
    // The fixture's saves object lives across the cases, so its record is emptied each time.
    saves.calls.clear();
    Open(Slots(245, "anp", 22, "a", {}), c.opened);
    EXPECT_EQ(hand.Separate()->IsChecked(), c.shownSeparate);
    EXPECT_EQ(hand.Follow()->IsChecked(), c.shownFollow);
    // The follow box is enabled exactly when the separate box is ticked on opening.
    EXPECT_EQ(hand.Follow()->IsEnabled(), c.shownSeparate);
    EXPECT_EQ(hand.OkLabel(), "OK");
    for (const char* click = c.clicks; *click; ++click) {
      if (*click == 'S') hand.ToggleSeparate();
      if (*click == 'F') {
        // A disabled box cannot be clicked by a user, so a case that tries it stops here.
        ASSERT_TRUE(hand.Follow()->IsEnabled());
        hand.ToggleFollow();
      }
      // Typing over the title tag makes a change that leaves the boxes alone, so the save stores
      // the flag as shown, e.g. 7 opened is stored as 1.
      if (*click == 'T') hand.Type(IDC_TITLE_TAG, "130");
    }
    EXPECT_EQ(hand.Follow()->IsEnabled(), c.followEnabled);
    EXPECT_EQ(hand.Follow()->IsChecked(), c.followTicked);
    EXPECT_EQ(hand.OkLabel(), "Save");
    // Every case ends with a change made, so OK saves exactly once.
    Click(dialog, IDOK);
    ASSERT_EQ(saves.calls.size(), 1u);
    // Traced for opened 2 with "SS": the first click unticks the separate box, which clears and
    // disables follow; the second ticks it again with follow still clear, so 1 is stored.
    EXPECT_EQ(saves.calls[0].entry.holdingsLink, c.stored);
    dialog->Destroy();
    dialog = nullptr;
  }
}

TEST_F(FormatDialog, OkWithoutAChangeAndCancelAfterOneStoreNothing) {
  OpenUsual();
  Click(dialog, IDOK);
  // OK without a change still ends the dialog with wxID_OK, but gives no new name.
  EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(dialog->GetNewFormatName(), std::nullopt);
  // Destroyed by hand before reopening; TearDown destroys only the second dialog.
  dialog->Destroy();

  OpenUsual();
  hand.Type(IDC_FORMAT_NAME, "Local C");
  hand.Type(IDC_TITLE_TAG, "130");
  // Cancel after a rename and an edit discards both: no new name, the index unchanged, and no save
  // in either half of the test.
  Click(dialog, IDCANCEL);
  EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(dialog->GetNewFormatName(), std::nullopt);
  EXPECT_EQ(dialog->GetFormatIndex(), kEditedRow);
  EXPECT_TRUE(saves.calls.empty());
}

TEST_F(FormatDialog, SaveReplacesTheEditedRowAndJoinsSplitRowsAgain) {
  OpenUsual();
  // Unticking the separate box is the only change, so the stored flag becomes 0.
  hand.ToggleSeparate();
  Click(dialog, IDOK);
  ASSERT_EQ(saves.calls.size(), 1u);
  const RecordingSaves::Call& call = saves.calls[0];
  EXPECT_EQ(call.index, kEditedRow);
  EXPECT_EQ(Name(call.entry), "Local B");
  EXPECT_EQ(call.entry.titleTag, 245);
  // The subfield fields are six bytes padded with zeros, compared in full so stray bytes after the
  // codes would show.
  EXPECT_EQ(std::string(call.entry.titleSubfields, 6), std::string("anp\0\0\0", 6));
  EXPECT_EQ(call.entry.issnTag, 22);
  EXPECT_EQ(std::string(call.entry.issnSubfields, 6), std::string("a\0\0\0\0\0", 6));
  EXPECT_EQ(call.entry.holdingsLink, 0);
  // The two rows of tag 500 are the one item abc*d* again; the empty row is gone.
  EXPECT_EQ(call.specs[0].tag, 3);
  EXPECT_EQ(call.specs[1].tag, 852);
  EXPECT_EQ(Text(call.specs[1]), "abhIt");
  EXPECT_EQ(call.specs[2].tag, 500);
  EXPECT_EQ(Text(call.specs[2]), "abc*d*");
  EXPECT_EQ(call.specs[3].tag, 866);
  EXPECT_EQ(Text(call.specs[3]), "z*");
  // The slots after the last item keep tag 0.
  EXPECT_EQ(call.specs[4].tag, 0);
  EXPECT_EQ(call.specs[5].tag, 0);
  EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
  EXPECT_EQ(dialog->GetFormatIndex(), kEditedRow);
  EXPECT_EQ(dialog->GetNewFormatName(), std::nullopt);
}

TEST_F(FormatDialog, StoresTheRowsAsTypedCutAndMovedUp) {
  OpenUsual();
  // Traced by row: "24567" keeps four digits, 2456; row 2 has no tag, so its codes are dropped;
  // row 3's thirteen codes under Linefeed come back starred, a*b* up to l; "x12" is no number, so
  // that row is dropped too; later items move up into the gaps.
  hand.TypeRow(0, "24567", "ab");
  hand.TypeRow(1, "", "lost");
  hand.TypeRow(2, "866", "abcdefghijklm");
  hand.Choose(2, "Linefeed");
  hand.TypeRow(3, "867", "a*b");
  hand.TypeRow(4, "x12", "c");
  // A tag that is not a number is stored as 0.
  hand.Type(IDC_ISSN_TAG, "twenty-two");
  Click(dialog, IDOK);
  ASSERT_EQ(saves.calls.size(), 1u);
  const MessageSpecs& specs = saves.calls[0].specs;
  EXPECT_EQ(specs[0].tag, 3);
  EXPECT_EQ(specs[1].tag, 2456);
  EXPECT_EQ(Text(specs[1]), "ab");
  EXPECT_EQ(specs[2].tag, 866);
  EXPECT_EQ(Text(specs[2]), "a*b*c*d*e*f*g*h*i*j*k*l");
  EXPECT_EQ(specs[3].tag, 867);
  EXPECT_EQ(Text(specs[3]), "a*b");
  EXPECT_EQ(specs[4].tag, 0);
  EXPECT_EQ(Text(specs[4]), "");
  EXPECT_EQ(saves.calls[0].entry.issnTag, 0);
}

TEST_F(FormatDialog, ANewNameSavesANewRowAtTheEnd) {
  OpenUsual();
  hand.Type(IDC_FORMAT_NAME, "Periodicals local");
  Click(dialog, IDOK);
  ASSERT_EQ(saves.calls.size(), 1u);
  EXPECT_EQ(saves.calls[0].index, 4);  // the engine's row count before
  EXPECT_EQ(Name(saves.calls[0].entry), "Periodicals local");
  EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
  // The dialog now points at the new row, and GetNewFormatName gives the page the name to add to
  // its list.
  EXPECT_EQ(dialog->GetFormatIndex(), 4);
  EXPECT_EQ(dialog->GetNewFormatName(), wxString("Periodicals local"));
}

TEST_F(FormatDialog, ARefusedSaveIsReportedAndTheDialogStaysOpen) {
  OpenUsual();
  // The name has a comma, but the fake engine refuses here only because answer is 0.
  hand.Type(IDC_FORMAT_NAME, "Periodicals, local");
  saves.answer = 0;
  Click(dialog, IDOK);
  ASSERT_EQ(saves.calls.size(), 1u);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "The format definition could not be saved.");
  EXPECT_EQ(prompts.messages[0].style, wxOK | wxICON_EXCLAMATION);
  // The message is owned by the dialog, which stays open with the user's text so it can be
  // corrected.
  EXPECT_EQ(prompts.messages[0].owner, dialog);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(hand.Edit(IDC_FORMAT_NAME)->GetValue(), "Periodicals, local");
  EXPECT_EQ(dialog->GetFormatIndex(), kEditedRow);
  EXPECT_EQ(dialog->GetNewFormatName(), std::nullopt);

  // Corrected, the next Save stores the row.
  saves.answer = 1;
  hand.Type(IDC_FORMAT_NAME, "Periodicals local");
  Click(dialog, IDOK);
  ASSERT_EQ(saves.calls.size(), 2u);
  // Still index 4: the refused save added no row, so the row count is unchanged.
  EXPECT_EQ(saves.calls[1].index, 4);
  // The accepted save shows no further message.
  EXPECT_EQ(prompts.messages.size(), 1u);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(dialog->GetNewFormatName(), wxString("Periodicals local"));
  EXPECT_EQ(dialog->GetFormatIndex(), 4);
}

// What the engine says of a save it refused (a folder of the user's it could
// not make) follows the dialog's own text; no receiver stays registered.
TEST_F(FormatDialog, ARefusedSaveShowsWhatTheEngineSaid) {
  OpenUsual();
  hand.Type(IDC_FORMAT_NAME, "Periodicals local");
  saves.answer = 0;
  // Non-ASCII text and a trailing CR LF check that the words pass through as UTF-8 and that the
  // line end is trimmed.
  saves.said = "Your folder /home/bib/Bestände é/zebrinet/, which keeps your formats and hdm.bat, could not be made "
               "(/home/bib/Bestände é: Permission denied). Nothing was written.\r\n";
  Click(dialog, IDOK);
  ASSERT_EQ(prompts.messages.size(), 1u);
  // The engine's words follow the dialog's own sentence after a blank line.
  EXPECT_EQ(prompts.messages[0].text,
            wxString::FromUTF8("The format definition could not be saved.\n\nYour folder /home/bib/Bestände é/zebrinet/, "
                               "which keeps your formats and hdm.bat, could not be made (/home/bib/Bestände é: "
                               "Permission denied). Nothing was written."));
  EXPECT_EQ(prompts.messages[0].style, wxOK | wxICON_EXCLAMATION);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(engine.callback, nullptr);
}

TEST_F(FormatDialog, HelpButtonAndF1OpenTheDialogsTopicAndEscapeCancels) {
  OpenUsual();
  // Three ways in: the Help button, F1 through the key hook, and a help event sent straight to the
  // dialog; each records the same context once.
  Click(dialog, IDHELP);
  hand.Press(WXK_F1);
  wxHelpEvent request(wxEVT_HELP, dialog->GetId());
  request.SetEventObject(dialog);
  // True means the dialog handled the help event instead of passing it on.
  EXPECT_TRUE(dialog->ProcessWindowEvent(request));
  EXPECT_EQ(help.contexts, (std::vector<int>{30, 30, 30}));
  EXPECT_TRUE(dialog->IsShown());

  hand.Type(IDC_TITLE_TAG, "130");
  // Escape after a change cancels at once, without a save.
  hand.Press(WXK_ESCAPE);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL);
  EXPECT_TRUE(saves.calls.empty());
}

using FormatDialogAct = std::function<void(CFormatDefinitionDlg&, const DialogHand&)>;

// Answers the page's modal run of the format dialog: shows it (which fills
// its fields, as the modal run does), lets the test act on it, and ends the
// run with the code the dialog ended with.
class ExpectFormatDialog : public wxExpectModalBase<CFormatDefinitionDlg, ExpectFormatDialog> {
 public:
  explicit ExpectFormatDialog(FormatDialogAct act) : m_act(std::move(act)) {}

 protected:
  // Called by the testing hook in place of the modal loop; what it returns is what the page's
  // modal run gets.
  int OnInvoked(CFormatDefinitionDlg* dialog) const override {
    // Show fills the controls from what the page set, as the modal run would.
    dialog->Show();
    m_act(*dialog, DialogHand(dialog));
    // If the act leaves the dialog open, the test fails and the run is ended as cancelled so the
    // page can go on.
    if (dialog->IsShown()) {
      ADD_FAILURE() << "the format dialog is still open";
      dialog->Hide();
      return wxID_CANCEL;
    }
    return dialog->GetReturnCode();
  }

 private:
  FormatDialogAct m_act;
};

// Presses the page's "Format Definition..." button; `act` acts on the
// dialog that the page runs.
void PressFormatDefinition(CMarcConvert* page, const FormatDialogAct& act) {
  // wxTEST_DIALOG fails the test if the click shows no dialog of this class, or a different modal
  // dialog.
  wxTEST_DIALOG(Click(page, IDC_FORMAT_DEFINITION), ExpectFormatDialog(act));
}

class PageFormatDefinition : public SheetTest {
 protected:
  void SetUp() override {
    // Rows 0, 1 and 2 in this order; the page's list sorts them by name and keeps each row's index
    // as item data, as kList shows.
    engine.AddFormat("USMARC");
    engine.AddFormat("OCLC Serials Union List");
    // Slot 0's tag, 2, matches the two items that follow; 500 "abc*d*" will show as two rows.
    engine.AddFormat("Local", 130, "a", 22, "ay",
                     {MessageFieldSpec{2, ""}, {500, "abc*d*"}, {866, "z*"}, {0, ""}, {0, ""}, {0, ""}});
    OpenSheet();
    // The test starts with row 2 selected, so the dialog opens on it.
    ASSERT_TRUE(Formats()->SetStringSelection("Local"));
  }

  wxChoice* Formats() { return wxStaticCast(page->FindWindow(IDC_FORMAT_LIST), wxChoice); }
  // Pairs of shown name and item data, so a test sees both the order and the row each entry stands
  // for.
  std::vector<std::pair<wxString, intptr_t>> List() {
    std::vector<std::pair<wxString, intptr_t>> entries;
    for (unsigned i = 0; i < Formats()->GetCount(); ++i)
      entries.emplace_back(Formats()->GetString(i), ItemData(Formats(), static_cast<int>(i)));
    return entries;
  }
  void Convert() {
    auto* input = wxStaticCast(page->FindWindow(IDC_INPUT_FILE), wxTextCtrl);
    // The fake engine records each conversion with its type, the selected entry's row.
    input->SetValue(ZEB_FIXTURES_DIR "/app/nature.marc");
    wxStaticCast(page->FindWindow(IDC_OUTPUT_FILE), wxTextCtrl)->SetValue("out.txt");
    Click(page, IDC_CONVERT);
  }

  // Built after the base fixture's engine, which it refers to, and gone before it.
  RecordingSaves saves{engine};
  // Sorted by name, each with the engine row it came from.
  const std::vector<std::pair<wxString, intptr_t>> kList{
      {"Local", 2}, {"OCLC Serials Union List", 1}, {"USMARC", 0}};
};

TEST_F(PageFormatDefinition, OpensTheSelectedFormatAndOkWithoutAChangeLeavesAllAsItWas) {
  PressFormatDefinition(page, [](CFormatDefinitionDlg& d, const DialogHand& h) {
    // The dialog is given the selected entry's row, 2, not its list position, 0.
    EXPECT_EQ(d.GetFormatIndex(), 2);
    EXPECT_EQ(h.Edit(IDC_FORMAT_NAME)->GetValue(), "Local");
    EXPECT_EQ(h.Edit(IDC_TITLE_TAG)->GetValue(), "130");
    EXPECT_EQ(h.Edit(IDC_ISSN_SUBFIELDS)->GetValue(), "ay");
    EXPECT_TRUE(h.Row(0) == (MessageRow{"500", "ab", Divider::Space}));
    EXPECT_TRUE(h.Row(1) == (MessageRow{"500", "cd", Divider::Linefeed}));
    EXPECT_TRUE(h.Row(2) == (MessageRow{"866", "z", Divider::Linefeed}));
    EXPECT_FALSE(h.Separate()->IsChecked());
    Click(&d, IDOK);
  });
  // OK without a change saves nothing and leaves the list and the selection alone.
  EXPECT_TRUE(saves.calls.empty());
  EXPECT_EQ(List(), kList);
  EXPECT_EQ(Formats()->GetStringSelection(), "Local");
}

TEST_F(PageFormatDefinition, ChangesUnderTheSameNameLeaveTheListAsItWas) {
  PressFormatDefinition(page, [](CFormatDefinitionDlg& d, const DialogHand& h) {
    h.ToggleSeparate();
    Click(&d, IDOK);
  });
  ASSERT_EQ(saves.calls.size(), 1u);
  EXPECT_EQ(saves.calls[0].index, 2);
  // Ticking the separate box, which this format had clear, stores flag 1 into row 2.
  EXPECT_EQ(saves.calls[0].entry.holdingsLink, 1);
  // A save under the same name neither adds nor reorders entries.
  EXPECT_EQ(List(), kList);
  EXPECT_EQ(Formats()->GetStringSelection(), "Local");
}

TEST_F(PageFormatDefinition, ANewNameJoinsTheListSelectedAndTheNextConversionUsesIt) {
  PressFormatDefinition(page, [](CFormatDefinitionDlg& d, const DialogHand& h) {
    h.Type(IDC_FORMAT_NAME, "Microforms");
    Click(&d, IDOK);
  });
  ASSERT_EQ(saves.calls.size(), 1u);
  // Index 3 is the fake engine's row count before the save.
  EXPECT_EQ(saves.calls[0].index, 3);
  // The new entry goes in its sorted place with item data 3, and becomes the selection.
  EXPECT_EQ(List(), (std::vector<std::pair<wxString, intptr_t>>{
                        {"Local", 2}, {"Microforms", 3}, {"OCLC Serials Union List", 1}, {"USMARC", 0}}));
  EXPECT_EQ(Formats()->GetStringSelection(), "Microforms");
  Convert();
  ASSERT_EQ(engine.converts.size(), 1u);
  // The conversion passes row 3 as the type, so the new selection's item data is what is used.
  EXPECT_EQ(engine.converts[0].type, 3);

  // The new format opens with what was stored for it.
  PressFormatDefinition(page, [](CFormatDefinitionDlg& d, const DialogHand& h) {
    // It reopens from the row the fake engine stored, with the 500 item split as before.
    EXPECT_EQ(d.GetFormatIndex(), 3);
    EXPECT_EQ(h.Edit(IDC_FORMAT_NAME)->GetValue(), "Microforms");
    EXPECT_TRUE(h.Row(1) == (MessageRow{"500", "cd", Divider::Linefeed}));
    Click(&d, IDCANCEL);
  });
}

TEST_F(PageFormatDefinition, ARefusedNewNameAddsNoEntry) {
  saves.answer = 0;
  PressFormatDefinition(page, [](CFormatDefinitionDlg& d, const DialogHand& h) {
    h.Type(IDC_FORMAT_NAME, "Microforms");
    Click(&d, IDOK);
    // The refusal keeps the dialog open; the cancel then closes it with nothing added.
    EXPECT_TRUE(d.IsShown());
    Click(&d, IDCANCEL);
  });
  EXPECT_EQ(saves.calls.size(), 1u);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "The format definition could not be saved.");
  EXPECT_EQ(List(), kList);
  EXPECT_EQ(Formats()->GetStringSelection(), "Local");
  Convert();
  ASSERT_EQ(engine.converts.size(), 1u);
  // Conversion still uses row 2, the selection from before the dialog.
  EXPECT_EQ(engine.converts[0].type, 2);
}

// The page and the dialog over a fresh copy of the real engine library,
// which keeps its own holdings.dat.
class RealEngineFormat : public RealEngineTest {
 protected:
  wxChoice* Formats() { return wxStaticCast(page->FindWindow(IDC_FORMAT_LIST), wxChoice); }

  // Converts the one-record fixture with the selected format; the output.
  std::string Convert(const std::string& output) {
    wxStaticCast(page->FindWindow(IDC_INPUT_FILE), wxTextCtrl)->SetValue(ZEB_FIXTURES_DIR "/app/nature.marc");
    // The output goes into the work folder, and what was written there is read back.
    wxStaticCast(page->FindWindow(IDC_OUTPUT_FILE), wxTextCtrl)->SetValue(work.dir() + output);
    Click(page, IDC_CONVERT);
    return work.Read(output);
  }
};

TEST_F(RealEngineFormat, TheNextConversionUsesTheFormatAsSaved) {
  // USMARC is selected first, so its row is the one the dialog opens on.
  ASSERT_TRUE(Formats()->SetStringSelection("USMARC"));
  const std::string before = Convert("before.txt");
  // rfind at position 0 checks that the output starts with this text.
  EXPECT_EQ(before.rfind("0028-0836\tNature. \t", 0), 0u) << before;
  EXPECT_EQ(before.find("Founded"), std::string::npos) << before;

  PressFormatDefinition(page, [](CFormatDefinitionDlg& d, const DialogHand& h) {
    h.Type(IDC_FORMAT_NAME, "Nature test");
    h.Type(IDC_TITLE_TAG, "130");
    h.Type(IDC_TITLE_SUBFIELDS, "a");
    h.TypeRow(3, "500", "a");
    h.Choose(3, "Linefeed");
    Click(&d, IDOK);
  });
  EXPECT_EQ(Formats()->GetStringSelection(), "Nature test");
  // The new name gets item data 2, and GetNextIndex is 3 after the save.
  EXPECT_EQ(ItemData(Formats(), Formats()->GetSelection()), 2);
  EXPECT_EQ(engine.GetNextIndex(), 3);
  // The two 866 rows of the built-in format had one tag, so they are one item now.
  EXPECT_NE(engine.files("holdings.dat").find("\nNature test,22,a,130,a,1,3,,852,abhIt,866,az*,500,a*,0,,0,,"),
            std::string::npos)
      << engine.files("holdings.dat");

  // The second conversion of the same record shows the 130 title and the 500 note, which the first
  // did not have.
  const std::string after = Convert("after.txt");
  EXPECT_EQ(after.rfind("0028-0836\tNature (London, England) \tFounded and for many years edited by Sir J. N. "
                        "Lockyer.\\n",
                        0),
            0u)
      << after;
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(RealEngineFormat, HoldingsThatFollowAreStoredAsFlag2AndOpenWithBothBoxesTicked) {
  ASSERT_TRUE(Formats()->SetStringSelection("USMARC"));
  PressFormatDefinition(page, [](CFormatDefinitionDlg& d, const DialogHand& h) {
    // USMARC opens with the separate box ticked and the follow box clear.
    EXPECT_TRUE(h.Separate()->IsChecked());
    EXPECT_FALSE(h.Follow()->IsChecked());
    h.ToggleFollow();
    Click(&d, IDOK);
  });
  // The sixth field of the table line becomes 2; the name is unchanged, so the row is replaced and
  // the next index stays 2.
  EXPECT_NE(engine.files("holdings.dat").find("\nUSMARC,22,a,245,anp,2,"), std::string::npos)
      << engine.files("holdings.dat");
  EXPECT_EQ(engine.GetNextIndex(), 2);

  PressFormatDefinition(page, [](CFormatDefinitionDlg& d, const DialogHand& h) {
    EXPECT_TRUE(h.Separate()->IsChecked());
    EXPECT_TRUE(h.Follow()->IsChecked());
    EXPECT_TRUE(h.Follow()->IsEnabled());
    // Reopened with the stored flag, nothing counts as a change yet, so the button reads OK.
    EXPECT_EQ(h.OkLabel(), "OK");
    Click(&d, IDCANCEL);
  });
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(RealEngineFormat, ANameTheTableFileCannotHoldIsRefusedUntilCorrected) {
  ASSERT_TRUE(Formats()->SetStringSelection("USMARC"));
  const std::string table = engine.files("holdings.dat");
  // Captures this to reach the fixture's prompts and engine from inside the dialog's run.
  PressFormatDefinition(page, [this, &table](CFormatDefinitionDlg& d, const DialogHand& h) {
    // The table lines shown separate fields with commas, and the real engine refuses this name.
    h.Type(IDC_FORMAT_NAME, "Serials, local");
    Click(&d, IDOK);
    EXPECT_TRUE(d.IsShown());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "The format definition could not be saved.");
    EXPECT_EQ(engine.GetNextIndex(), 2);
    // The refusal leaves holdings.dat byte for byte as it was.
    EXPECT_EQ(engine.files("holdings.dat"), table);
    h.Type(IDC_FORMAT_NAME, "Serials local");
    Click(&d, IDOK);
  });
  // Only the first refusal's message; the corrected save shows none.
  EXPECT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(engine.GetNextIndex(), 3);
  EXPECT_EQ(Formats()->GetStringSelection(), "Serials local");
  // The new row gets item data 2, the next index before it was saved.
  EXPECT_EQ(ItemData(Formats(), Formats()->GetSelection()), 2);
}

}  // namespace
}  // namespace zeb::app::testing
