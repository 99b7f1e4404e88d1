// Decisions of the program that need no window: sheet buttons, format
// names, sorted lists, progress text, file dialog filters and the slots
// handed to the format dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialog_builder.h"
#include "field_slots.h"
#include "marc_rules.h"
#include "prompts.h"
#include "sheet.h"

namespace zeb::app {
namespace {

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
  for (const auto& c : cases) EXPECT_EQ(ClassifySheetButton(c.label), c.change) << c.label;
}

FormatEntry Named(const char* bytes, size_t size) {
  FormatEntry row{};
  std::memcpy(row.name, bytes, size);
  return row;
}

TEST(FormatNames, EndAtTheTerminatorOrAfterThirtyCharacters) {
  EXPECT_EQ(FormatEntryName(Named("USMARC", 6)), "USMARC");
  EXPECT_EQ(FormatEntryName(Named("", 0)), "");
  // A full field has no terminator; the next field (the ISSN tag) is not part of the name.
  FormatEntry full = Named("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 30);
  full.issnTag = 0x4141;
  EXPECT_EQ(FormatEntryName(full), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  EXPECT_EQ(FormatEntryName(Named("AB\0CD", 5)), "AB");
}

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
  for (const auto& c : cases)
    EXPECT_EQ(LogDisplayText(c.message, c.afterCarriageReturn), wxString(c.shown)) << c.message;
}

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
  const wxString longName(wxUniChar('n'), 60);
  const wxString longPattern(wxUniChar('p'), 50);
  EXPECT_EQ(BuildFileFilter(longName, longPattern), wxString(wxUniChar('n'), 49) + "|" + wxString(wxUniChar('p'), 49));
}

TEST(FieldSlots, TitleAndIssnCodesTakeAtMostSixCharactersOfTheirField) {
  FormatEntry row{};
  row.titleTag = 245;
  std::memcpy(row.titleSubfields, "abcdef", 6);  // full: no terminator
  row.issnTag = 22;
  std::memcpy(row.issnSubfields, "a", 1);
  row.holdingsLink = 0x7a7a;  // the bytes after the codes are not codes
  FieldSlotGroup ids;
  ids[kTitleSlot].text.fill('x');
  FillIdSlots(row, ids);
  EXPECT_EQ(ids[kTitleSlot].tag, 245);
  EXPECT_STREQ(ids[kTitleSlot].text.data(), "abcdef");
  EXPECT_EQ(ids[kIssnSlot].tag, 22);
  EXPECT_STREQ(ids[kIssnSlot].text.data(), "a");
  EXPECT_EQ(ids[2].tag, 0);
}

TEST(FieldSlots, MessageItemsOneToFiveAreCopiedAndTheCountIsNot) {
  std::array<MessageFieldSpec, ZEB_SPEC_SLOTS> row{};
  row[0].tag = 3;  // the count
  row[1] = {852, "abhIt"};
  row[2] = {866, "a"};
  row[3] = {866, "z*"};
  // An unterminated text is cut to 23 characters.
  row[4].tag = 500;
  std::memset(row[4].text, 'q', sizeof row[4].text);
  FieldSlotGroup messages;
  FillMessageSlots(row, messages);
  EXPECT_EQ(messages[0].tag, 0);
  EXPECT_EQ(messages[1].tag, 852);
  EXPECT_STREQ(messages[1].text.data(), "abhIt");
  EXPECT_STREQ(messages[3].text.data(), "z*");
  EXPECT_EQ(std::string(messages[4].text.data()), std::string(23, 'q'));
  EXPECT_EQ(messages[5].tag, 0);
  EXPECT_STREQ(messages[5].text.data(), "");
}

}  // namespace
}  // namespace zeb::app
