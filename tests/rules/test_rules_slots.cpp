// How a format row of the engine is read: its name, and the slots in which
// its title, ISSN and message fields are handed on to be shown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine_text.h"
#include "field_slots.h"

namespace zeb::rules {
namespace {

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
}  // namespace zeb::rules
