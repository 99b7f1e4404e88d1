// Decisions of the program that need no window: sheet buttons, engine
// text for display, sorted lists, progress text and file dialog filters.
#include <gtest/gtest.h>

#include <string>

#include "dialog_builder.h"
#include "marc_rules.h"
#include "prompts.h"
#include "sheet.h"

namespace zeb::app {
namespace {

// ClassifySheetButton matches the whole label "OK" or "Cancel" in any mix of case. A trailing
// space ("OK "), a longer label ("Cancel all"), a label in another language and the empty label
// all give None.
TEST(SheetButtons, OnlyOkAndCancelAreChangedWhateverTheirCase) {
  const struct {
    const char* label;
    SheetButtonChange change;
  } cases[] = {
      {"OK", SheetButtonChange::HideOk},          {"ok", SheetButtonChange::HideOk},
      {"Ok", SheetButtonChange::HideOk},          {"Cancel", SheetButtonChange::RenameCancel},
      {"CANCEL", SheetButtonChange::RenameCancel}, {"Help", SheetButtonChange::None},
      {"OK ", SheetButtonChange::None},           {"Annuler", SheetButtonChange::None},
      {"", SheetButtonChange::None},              {"Cancel all", SheetButtonChange::None},
  };
  // The label is streamed after a failed check, so the report names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(ClassifySheetButton(c.label), c.change) << c.label;
}

// Text that decodes as UTF-8 is read as UTF-8. Otherwise each byte becomes one character of the
// same value, as in Latin-1: "Caf\xe9 \xff" gives six characters, with 0xe9 at index 3 and 0xff at
// index 5.
TEST(EngineText, ValidUtf8IsReadAsUtf8AndAnythingElseKeepsEveryByte) {
  EXPECT_EQ(FromEngineText("Caf\xc3\xa9"), wxString::FromUTF8("Caf\xc3\xa9"));
  const wxString latin = FromEngineText("Caf\xe9 \xff");
  ASSERT_EQ(latin.length(), 6u);
  EXPECT_EQ(static_cast<unsigned>(latin[3].GetValue()), 0xe9u);
  EXPECT_EQ(static_cast<unsigned>(latin[5].GetValue()), 0xffu);
}

TEST(ProgressText, EveryEngineLineEndIsOneLineBreak) {
  const struct {
    const char* message;
    // Tells whether the previous message ended in a carriage return. When it did, a leading line
    // feed is the second half of a CR LF pair that was already shown as a break, so it is dropped.
    // The "\nnext" cases show the difference.
    bool afterCarriageReturn;
    const char* shown;
  } cases[] = {
      {"Conversion underway. Please wait\r\n", false, "Conversion underway. Please wait\n"},
      {"Errors 0 Warnings 0\r\n", true, "Errors 0 Warnings 0\n"},
      {"\rOut of memory. Job halted\r", false, "\nOut of memory. Job halted\n"},
      {"a\n", false, "a\n"},
      {"\nnext", true, "next"},   // the line feed of a line end split between two messages
      {"\nnext", false, "\nnext"},
      {"\r\n\r\n", false, "\n\n"},
      {"50% done", false, "50% done"},
      {"", true, ""},
  };
  // Each lone carriage return, each line feed and each CR LF pair becomes one "\n". For example,
  // "\rOut of memory. Job halted\r" is shown as "\nOut of memory. Job halted\n".
  for (const auto& c : cases)
    EXPECT_EQ(LogDisplayText(c.message, c.afterCarriageReturn), wxString(c.shown)) << c.message;
}

// The result is the index just after every entry that compares less than or equal to the new name,
// ignoring case. "ABCDEF" sorts after "aardvark" and before "OCLC…", so it gets 1. "usmarc" equals
// "USMARC", so it gets 3, after it. An empty list gives 0.
TEST(SortedList, NewEntriesGoAfterEveryEntryNotGreaterIgnoringCase) {
  wxArrayString entries;
  for (const char* name : {"aardvark", "OCLC Serials Union List", "USMARC"}) entries.Add(name);
  EXPECT_EQ(SortedInsertPosition(entries, "ABCDEF"), 1u);
  EXPECT_EQ(SortedInsertPosition(entries, "0 first"), 0u);
  EXPECT_EQ(SortedInsertPosition(entries, "usmarc"), 3u);  // equal names keep the order of adding
  EXPECT_EQ(SortedInsertPosition(entries, "oclc"), 1u);
  EXPECT_EQ(SortedInsertPosition(wxArrayString(), "x"), 0u);
}

TEST(FileFilter, HasOneEntryWhosePartsAreCutToFortyNineCharacters) {
  EXPECT_EQ(BuildFileFilter("MARC Files", "*.*"), "MARC Files|*.*");
  // Both parts are longer than 49 characters (60 and 50), so each is cut to 49 before the two are
  // joined with "|".
  const wxString longName(wxUniChar('n'), 60);
  const wxString longPattern(wxUniChar('p'), 50);
  EXPECT_EQ(BuildFileFilter(longName, longPattern), wxString(wxUniChar('n'), 49) + "|" + wxString(wxUniChar('p'), 49));
}

}  // namespace
}  // namespace zeb::app
