// How a stored format becomes fields and rows to edit, and fields and rows
// become the records the engine stores: tags, the split of an item into
// Space and Linefeed rows and their join, the cuts to the fields' widths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_text.h"
#include "format_rules.h"

namespace zeb::rules {

// Printed by failing checks: a row as tag, codes and divider.
void PrintTo(const MessageRow& row, std::ostream* out) {
  *out << '{' << row.tag << ", " << row.codes << ", " << DividerName(row.divider) << '}';
}

namespace {

// S and L are short names so the row tables below fit on one line.
constexpr Divider S = Divider::Space;
constexpr Divider L = Divider::Linefeed;

// One message item to put into a slot: a tag number and its stored codes, where an asterisk marks
// the code before it as a Linefeed code.
struct Item {
  int16_t tag;
  const char* text;
};

// A slot group holding `items` as message items 1, 2, ... (slot 0 unused).
FieldSlotGroup Slots(std::initializer_list<Item> items) {
  // Value-initialized, so every slot that is not set has tag 0 and empty text.
  FieldSlotGroup group{};
  size_t slot = 1;
  for (const Item& item : items) {
    group[slot].tag = item.tag;
    // Copies at most size − 1 bytes. The last byte keeps its zero from the initialization, so a
    // text that is too long is cut but still terminated.
    std::strncpy(group[slot].text.data(), item.text, group[slot].text.size() - 1);
    ++slot;
  }
  return group;
}

MessageRows Rows(std::initializer_list<MessageRow> rows) {
  // Rows beyond the given list stay value-initialized, with an empty tag and empty codes. The list
  // must not be longer than MessageRows.
  MessageRows result{};
  std::copy(rows.begin(), rows.end(), result.begin());
  return result;
}

// The filled items of stored specs, and the count in item 0.
struct Stored {
  // Taken from item 0's tag, which is where BuildMessageSpecs stores the number of items.
  int16_t count;
  std::vector<std::pair<int16_t, std::string>> items;
  bool operator==(const Stored&) const = default;
};

Stored Read(const MessageSpecs& specs) {
  // Item 0 carries only the count, so its text must be empty.
  Stored stored{specs[0].tag, {}};
  EXPECT_EQ(specs[0].text[0], '\0');
  for (size_t k = 1; k < specs.size(); ++k) {
    // Every item must have a zero in its last byte, ZEB_SPEC_TEXT_WIDTH − 1, whether or not it is
    // filled. Items with tag 0 are skipped, so only the filled items are compared.
    EXPECT_EQ(specs[k].text[ZEB_SPEC_TEXT_WIDTH - 1], '\0') << "item " << k << " is not terminated";
    if (specs[k].tag != 0) stored.items.emplace_back(specs[k].tag, specs[k].text);
  }
  return stored;
}

void PrintTo(const Stored& stored, std::ostream* out) {
  *out << "count " << stored.count << ':';
  for (const auto& [tag, text] : stored.items) *out << ' ' << tag << ' ' << text;
}

// Pads with zeros to at least three digits, with the sign before the zeros (−5 shows as "-005").
// Longer numbers are not cut.
TEST(FormatTags, ShowAtLeastThreeDigits) {
  const struct {
    int tag;
    const char* shown;
  } cases[] = {{245, "245"}, {22, "022"}, {0, "000"}, {5, "005"}, {1234, "1234"}, {-5, "-005"}};
  for (const auto& c : cases) EXPECT_EQ(TagText(c.tag), c.shown) << c.tag;
}

// Reads the text the way atoi would, then keeps 16 bits: 70000 − 65536 = 4464, 65535 becomes −1,
// and 655361 = 10·65536 + 1 becomes 1. A blank between the sign and the digits gives 0.
TEST(FormatTags, AreReadAsDecimalNumbersKeptInSixteenBits) {
  const struct {
    const char* text;
    int16_t number;
  } cases[] = {
      {"245", 245}, {"022", 22},  {"", 0},       {"abc", 0},      {" 12x", 12},     {"+7", 7},
      {"-5", -5},   {"- 5", 0},   {"2456", 2456}, {"70000", 4464}, {"65535", -1},   {"655361", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(TagNumber(c.text), c.number) << '"' << c.text << '"';
}

// A code followed by an asterisk is a Linefeed code, and any other code is a Space code. In
// "abc*d*", a and b go to Space and c and d go to Linefeed. Asterisks with no code before them are
// dropped, so "a**b" gives Space "b" and Linefeed "a".
TEST(StoredCodes, SplitByWhetherAnAsteriskFollows) {
  const struct {
    const char* stored;
    const char* space;
    const char* lineFeed;
  } cases[] = {
      {"abhIt", "abhIt", ""}, {"a*b*c*", "", "abc"}, {"abc*d*", "ab", "cd"}, {"a*bc", "bc", "a"},
      {"*a", "a", ""},        {"a**b", "b", "a"},    {"", "", ""},           {"***", "", ""},
  };
  for (const auto& c : cases) {
    const SplitCodes split = SplitStoredCodes(c.stored);
    EXPECT_EQ(split.space, c.space) << c.stored;
    EXPECT_EQ(split.lineFeed, c.lineFeed) << c.stored;
  }
}

// There are five rows. An item with both kinds of code takes a Space row, then a Linefeed row with
// the same tag, and pushes later items down. Tag 0 gives an empty row. In the fifth row only the
// Space codes appear, and items that find no row left are not shown.
TEST(MessageRowsShown, SplitMixedItemsIntoTwoRowsWhileRowsLast) {
  const struct {
    const char* what;
    FieldSlotGroup slots;
    MessageRows rows;
  } cases[] = {
      {"built-in items",
       Slots({{852, "abhIt"}, {866, "a"}, {866, "z*"}}),
       Rows({{"852", "abhIt", S}, {"866", "a", S}, {"866", "z", L}, {"", "", S}, {"", "", S}})},
      {"a mixed item takes two rows and moves the later items down",
       Slots({{500, "abc*d*"}, {22, "x"}}),
       Rows({{"500", "ab", S}, {"500", "cd", L}, {"022", "x", S}, {"", "", S}, {"", "", S}})},
      {"tag 0 is an empty row whatever its text",
       Slots({{852, "a"}, {0, "junk"}, {866, "b"}}),
       Rows({{"852", "a", S}, {"", "", S}, {"866", "b", S}, {"", "", S}, {"", "", S}})},
      {"a tag without codes",
       Slots({{856, ""}}),
       Rows({{"856", "", S}, {"", "", S}, {"", "", S}, {"", "", S}, {"", "", S}})},
      {"in the last row only the Space codes are shown",
       Slots({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "ef*"}}),
       Rows({{"001", "a", S}, {"002", "b", S}, {"003", "c", S}, {"004", "d", S}, {"005", "e", S}})},
      {"items that find no row left are not shown",
       Slots({{501, "ab*"}, {502, "cd*"}, {503, "ef*"}, {504, "g"}, {505, "h"}}),
       Rows({{"501", "a", S}, {"501", "b", L}, {"502", "c", S}, {"502", "d", L}, {"503", "e", S}})},
  };
  for (const auto& c : cases) EXPECT_EQ(RowsFromSlots(c.slots), c.rows) << c.what;
}

// The tag is cut to 4 characters and the codes to 22. Only the exact, case-sensitive "Linefeed"
// selects L. Any other text, including an empty one or one with a trailing blank, selects Space.
TEST(MessageRowsRead, CutTagsToFourAndCodesToTwentyTwoCharacters) {
  EXPECT_EQ(ReadRow("24567", "abcdefghijklmnopqrstuvwxyz", "Linefeed"),
            (MessageRow{"2456", "abcdefghijklmnopqrstuv", L}));
  // Only the exact entry is Linefeed.
  for (const char* divider : {"Space", "linefeed", "Linefeed ", ""})
    EXPECT_EQ(ReadRow("852", "a", divider).divider, S) << '"' << divider << '"';
}

// A row joins only the row right after it, and only when both tag numbers match. The join puts the
// Space codes first, then each Linefeed code followed by an asterisk. Rows whose tag reads as 0 or
// less are dropped and later rows move up. Worked cut: 13 Linefeed codes make 26 characters, cut
// to 23, so the stored text ends in "l" with no asterisk.
TEST(MessageItemsStored, JoinRowsSkipEmptyTagsAndStayGapless) {
  const struct {
    const char* what;
    MessageRows rows;
    Stored stored;
  } cases[] = {
      {"a Space and a Linefeed row with one tag are one item",
       Rows({{"500", "ab", S}, {"500", "cd", L}}),
       {1, {{500, "abc*d*"}}}},
      {"two Space rows with one tag",
       Rows({{"852", "ab", S}, {"852", "cd", S}}),
       {1, {{852, "abcd"}}}},
      {"the tag's number decides, not its text",
       Rows({{"500", "a", S}, {"0500", "b", L}}),
       {1, {{500, "ab*"}}}},
      {"only the next row joins: a third row with the tag is an item of its own",
       Rows({{"866", "a", S}, {"866", "b", S}, {"866", "c", L}}),
       {2, {{866, "ab"}, {866, "c*"}}}},
      {"a Linefeed row of 13 codes is cut to 23 characters",
       Rows({{"866", "abcdefghijklm", L}}),
       {1, {{866, "a*b*c*d*e*f*g*h*i*j*k*l"}}}},
      {"a joined item is cut to 23 characters",
       Rows({{"852", "abcdefghijklmnopqrstuv", S}, {"852", "ABCDEF", S}}),
       {1, {{852, "abcdefghijklmnopqrstuvA"}}}},
      {"rows without a tag number move the later rows up",
       Rows({{"852", "a", S}, {"", "x", S}, {"abc", "y", S}, {"0", "z", S}, {"866", "b", L}}),
       {2, {{852, "a"}, {866, "b*"}}}},
      {"a negative tag is left out",
       Rows({{"-500", "a", S}, {"500", "b", S}}),
       {1, {{500, "b"}}}},
      {"an asterisk typed into a Space row is stored as typed",
       Rows({{"866", "a*b", S}}),
       {1, {{866, "a*b"}}}},
      {"a row without codes is still an item",
       Rows({{"856", "", L}}),
       {1, {{856, ""}}}},
      {"five different tags fill five items",
       Rows({{"1", "a", S}, {"2", "b", S}, {"3", "c", S}, {"4", "d", S}, {"5", "e", L}}),
       {5, {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e*"}}}},
      {"no rows",
       Rows({}),
       {0, {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(BuildMessageSpecs(c.rows)), c.stored) << c.what;
}

// What the dialog shows of a stored item is stored again as the same item,
// except that Space codes come before Linefeed codes, which does not change
// which subfields are taken nor how they end.
TEST(MessageItemsStored, AsShownComeBackAsTheyWere) {
  const struct {
    Item item;
    const char* back;
  } cases[] = {
      {{500, "abc*d*"}, "abc*d*"}, {{852, "abhIt"}, "abhIt"}, {{866, "z*"}, "z*"},
      {{866, "a*b*c*"}, "a*b*c*"}, {{866, "a*bc"}, "bca*"},  {{856, ""}, ""},
  };
  for (const auto& c : cases) {
    // Shows the single item as rows, the way the dialog would.
    const MessageRows shown = RowsFromSlots(Slots({c.item}));
    MessageRows read;
    for (size_t r = 0; r < shown.size(); ++r)
      read[r] = ReadRow(shown[r].tag, shown[r].codes, DividerName(shown[r].divider));
    // "a*bc" splits into Space "bc" and Linefeed "a", so it comes back as "bca*".
    EXPECT_EQ(Read(BuildMessageSpecs(read)), (Stored{1, {{c.item.tag, c.back}}})) << c.item.text;
  }
}

TEST(FormatRowStored, CutsTextsToTheirFieldsAndReadsTheTags) {
  FormatFields fields;
  fields.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123overflow";
  fields.titleTag = "245";
  fields.titleSubfields = "anpqrstu";
  fields.issnTag = "22";
  fields.issnSubfields = "a";
  fields.holdingsLink = HoldingsLink::Separate;
  // The name field holds 30 bytes, so the 30 characters "A" to "3" fill it and "overflow" is cut
  // off. The title subfields are cut to 6 bytes, "anpqrs". The one ISSN subfield is padded with
  // zeros to 6 bytes, and Separate is stored as 1.
  FormatEntry entry = BuildFormatEntry(fields);
  // A full name has no terminator: the field ends where the ISSN tag begins.
  EXPECT_EQ(std::string(entry.name, sizeof entry.name), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  EXPECT_EQ(entry.titleTag, 245);
  EXPECT_EQ(std::string(entry.titleSubfields, sizeof entry.titleSubfields), "anpqrs");
  EXPECT_EQ(entry.issnTag, 22);
  EXPECT_EQ(std::string(entry.issnSubfields, sizeof entry.issnSubfields), std::string("a\0\0\0\0\0", 6));
  EXPECT_EQ(entry.holdingsLink, 1);

  fields.name = "Kat";
  fields.titleTag = "title";
  fields.issnTag = "70022";
  fields.holdingsLink = HoldingsLink::None;
  // "Kat" is padded with 27 zero bytes. "title" is not a number and reads as 0. 70022 wraps to
  // 70022 − 65536 = 4486, and None is stored as 0.
  entry = BuildFormatEntry(fields);
  EXPECT_EQ(std::string(entry.name, sizeof entry.name), std::string("Kat") + std::string(27, '\0'));
  EXPECT_EQ(entry.titleTag, 0);
  EXPECT_EQ(entry.issnTag, 70022 - 65536);
  EXPECT_EQ(entry.holdingsLink, 0);
}

TEST(FormatRowStored, NeverCutsACharacterInTwo) {
  // 29 letters and a letter of two bytes: only the 29 fit in 30 bytes.
  const std::string name = std::string(29, 'x') + "\xc3\xa9";
  // Cuts to the width in bytes but never inside a character. 29 bytes plus a 2-byte character make
  // 31, which is more than 30, so that whole character is dropped.
  EXPECT_EQ(EngineFieldText(name, ZEB_NAME_WIDTH), std::string(29, 'x'));
  EXPECT_EQ(EngineFieldText("Biblioth\xc3\xa8que", ZEB_NAME_WIDTH), "Biblioth\xc3\xa8que");
  EXPECT_EQ(EngineFieldText("abc", 0), "");
  // A byte that starts no character is a character of its own.
  EXPECT_EQ(EngineFieldText("ab\xe9", 3), "ab\xe9");
  // Two 3-byte characters need 6 bytes, so with width 5 only the first one fits.
  EXPECT_EQ(EngineFieldText("\xe2\x82\xac\xe2\x82\xac", 5), "\xe2\x82\xac");
}


TEST(MessageItemsStored, CountCharactersNotBytes) {
  // A code of two bytes is one code: one asterisk follows it, and it is
  // never split between the Space and the Linefeed codes.
  EXPECT_EQ(StoredCodes({"852", "a\xc3\xa9", L}), "a*\xc3\xa9*");
  const SplitCodes split = SplitStoredCodes("\xc3\xa9x*");
  EXPECT_EQ(split.space, "\xc3\xa9");
  EXPECT_EQ(split.lineFeed, "x");
  // 22 characters of codes are read, whatever their bytes.
  const std::string codes = std::string(21, 'a') + "\xc3\xa9" + "b";
  // 21 'a' plus one 2-byte character make 22 characters in 23 bytes, so the final 'b' is dropped.
  EXPECT_EQ(ReadRow("852", codes, "Space").codes, std::string(21, 'a') + "\xc3\xa9");
}

TEST(MessageItemsStored, JoinedItemsKeepTheirWholeTextUntilStored) {
  const MessageRows rows = Rows({{"852", "abcdefghijklmnopqrstuv", S}, {"852", "ABCDEF", S}, {"866", "z", L}});
  // The joined text keeps all 28 characters here and is cut to 23 only when BuildMessageSpecs
  // stores it. The Linefeed code z already carries its asterisk.
  EXPECT_EQ(JoinRows(rows),
            (std::vector<JoinedItem>{{852, "abcdefghijklmnopqrstuvABCDEF"}, {866, "z*"}}));
}

TEST(HoldingsLinkFlag, ShowsYesNoOrTheNumber) {
  // 0, 1 and 2 get words, and any other value, negative ones included, is shown as its number.
  EXPECT_EQ(HoldingsLinkLabel(0), "no");
  EXPECT_EQ(HoldingsLinkLabel(1), "yes");
  EXPECT_EQ(HoldingsLinkLabel(2), "yes, following");
  EXPECT_EQ(HoldingsLinkLabel(7), "7");
  EXPECT_EQ(HoldingsLinkLabel(-1), "-1");
}

TEST(HoldingsLinkFlag, FollowingCountsOnlyWithSeparateRecords) {
  const struct {
    bool separate;
    bool follow;
    HoldingsLink link;
  } cases[] = {
      {false, false, HoldingsLink::None},
      {false, true, HoldingsLink::None},
      {true, false, HoldingsLink::Separate},
      {true, true, HoldingsLink::Follow},
  };
  for (const auto& c : cases) {
    // "Follow" only matters when holdings records are separate. Without them the result is None,
    // whatever the follow choice.
    EXPECT_EQ(HoldingsLinkOf(c.separate, c.follow), c.link) << c.separate << " " << c.follow;
    FormatFields fields;
    fields.holdingsLink = c.link;
    // The entry stores the enum's own value as a 16-bit number.
    EXPECT_EQ(BuildFormatEntry(fields).holdingsLink, static_cast<int16_t>(c.link));
  }
}

TEST(EngineTexts, ValidUtf8StaysAndAnythingElseKeepsEveryByteAsLatin1) {
  const struct {
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {"Caf\xc3\xa9", "Caf\xc3\xa9"},
      {"Caf\xe9 \xff", "Caf\xc3\xa9 \xc3\xbf"},
      {"\xc0\xaf", "\xc3\x80\xc2\xaf"},          // an overlong form is no UTF-8
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},  // nor is a surrogate
      {"\xe2\x82", "\xc3\xa2\xc2\x82"},          // nor a character cut short
      {"", ""},
  };
  // Text that is valid UTF-8 passes unchanged. Otherwise every byte of the whole text is read as
  // Latin-1, so ASCII stays and each high byte becomes two bytes. Overlong forms, surrogates and
  // cut-short characters count as invalid.
  for (const auto& c : cases) EXPECT_EQ(EngineTextToUtf8(c.bytes), c.utf8) << c.bytes;
  // 'a', a 2-byte character, a 3-byte character and a lone 0xFF byte make 4 characters.
  EXPECT_EQ(CharCount("a\xc3\xa9\xe2\x82\xac\xff"), 4u);
  // The first two characters are 'a' and the 2-byte character, 3 bytes in all.
  EXPECT_EQ(LeftChars("a\xc3\xa9\xe2\x82\xac", 2), "a\xc3\xa9");
}

}  // namespace
}  // namespace zeb::rules
