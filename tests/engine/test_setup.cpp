// Run setup: which fields a run takes, from the format row or holdout.cfg,
// and the messages that tell the user so.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats.h"
#include "messages.h"
#include "setup.h"
#include "state.h"

using namespace zeb;

namespace {

// One selected field as the tests compare it: a tag and its subfield text, where no value means
// the whole field, which is printed as "(all)".
struct Item {
  int16_t tag;
  std::optional<std::string> subfields;
  bool operator==(const Item&) const = default;
};

// Prints an Item as tag/subfields so that gtest can show which entry differs when a comparison
// fails.
std::ostream& operator<<(std::ostream& out, const Item& item) {
  return out << item.tag << "/" << (item.subfields ? "\"" + *item.subfields + "\"" : std::string("(all)"));
}

// Reads entries from index 1 through count, so slot 0 of a group is never part of the list it
// returns.
std::vector<Item> Items(const FieldSelections& fields, int group) {
  std::vector<Item> items;
  const FieldGroup& g = fields.group[group];
  for (int k = 1; k <= g.count; ++k) items.push_back({g.items[k].tag, g.items[k].subfields});
  return items;
}

// Zero-fills the whole field first, then copies at most width bytes, so a text exactly as long as
// the field is left with no terminator.
void PutText(char* field, size_t width, std::string_view text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(width, text.size()));
}

struct Slot {
  int16_t tag;
  const char* text;
};

// Writes one format row and its message field specs. specs[0].tag holds the count the engine
// reads, set apart from how many slots are filled, so a test can give a count that disagrees with
// the slots. Slots start at index 1.
void PutRow(int row, std::string_view name, int16_t issnTag, const char* issnSub, int16_t titleTag,
            const char* titleSub, int16_t link, int16_t specCount, std::vector<Slot> slots) {
  FormatTable& table = formatTable();
  FormatEntry& e = table.rows[row];
  PutText(e.name, sizeof e.name, name);
  e.issnTag = issnTag;
  PutText(e.issnSubfields, sizeof e.issnSubfields, issnSub);
  e.titleTag = titleTag;
  PutText(e.titleSubfields, sizeof e.titleSubfields, titleSub);
  e.holdingsLink = link;
  MessageFieldSpec* specs = table.specs[row];
  // Clears every spec slot of the row, so slots from an earlier PutRow on the same row cannot
  // remain when fewer are written.
  std::memset(specs, 0, sizeof(MessageFieldSpec) * ZEB_SPEC_SLOTS);
  specs[0].tag = specCount;
  for (size_t k = 0; k < slots.size(); ++k) {
    specs[k + 1].tag = slots[k].tag;
    // Copies one byte less than the width, so the last byte keeps the zero from the memset above.
    PutText(specs[k + 1].text, sizeof specs[k + 1].text - 1, slots[k].text);
  }
}

// Holdings defaults shared by rows 0 and 1; kBuiltInHoldings below lists the same entries as they
// should come out.
const std::vector<Slot> kBuiltInSlots = {{852, "abhIt"}, {866, "a"}, {866, "z*"}};

// Message callback: user carries the address of the fixture's messages vector, as registered in
// SetUp, and each text is appended in the order it is given.
int32_t Collect(const char* text, intptr_t user) {
  reinterpret_cast<std::vector<std::string>*>(user)->push_back(text);
  return 0;
}

class Setup : public ::testing::Test {
 protected:
  // Rows 0 and 1 share their fields and holdings link 1, while row 2 differs in every field and
  // has link 0, so a test can tell which row a run read.
  void SetUp() override {
    formatTable() = FormatTable{};
    PutRow(0, "OCLC Serials Union List", 22, "a", 245, "anp", 1, 3, kBuiltInSlots);
    PutRow(1, "USMARC", 22, "a", 245, "anp", 1, 3, kBuiltInSlots);
    PutRow(2, "Local", 24, "z", 246, "ab", 0, 2, {{853, "x"}, {863, "y*"}});
    // With three rows, only types 0 to 2 name a row; the tests using 3, 19 and -1 rely on this.
    formatTable().count = 3;
    engine().config = ConfigTexts{};
    engine().config.holdingsLink = 0;
    RegisterCallback(reinterpret_cast<intptr_t>(&messages), Collect);
  }
  // Unregisters the callback so nothing points at a destroyed fixture's vector.
  void TearDown() override { RegisterCallback(0, nullptr); }

  // Each call starts from a default RunSettings with only marcType set and returns SetupRun's
  // answer: 1 when the run is accepted and 0 when it is refused.
  int16_t Run(int16_t type) {
    settings = RunSettings{};
    settings.marcType = type;
    return SetupRun(settings);
  }

  RunSettings settings;
  // A reference into settings, so it always shows the fields of the latest run.
  const FieldSelections& fields = settings.fields;
  std::vector<std::string> messages;
};

const std::vector<Item> kBuiltInHoldings = {{852, "abhIt"}, {866, "a"}, {866, "z*"}};
const std::vector<Item> kBuiltInBiblio = {{22, "a"}, {245, "anp"}};

}  // namespace

TEST_F(Setup, WithoutConfigurationTheFormatRowGivesEverything) {
  ASSERT_EQ(Run(1), 1);
  EXPECT_EQ(messages, (std::vector<std::string>{"Using default holdings fields for type USMARC\r\n",
                                                "Using default biblio fields for type USMARC\r\n"}));
  EXPECT_EQ(Items(fields, kHoldingsGroup), kBuiltInHoldings);
  EXPECT_EQ(Items(fields, kBiblioGroup), kBuiltInBiblio);
  // With no biblio list in the configuration, the flag is taken from the row: row 1 has 1.
  EXPECT_EQ(settings.holdingsLink, 1);
  EXPECT_EQ(settings.marcType, 1);
}

TEST_F(Setup, ASecondSetupTakesOnlyTheNewFormatsFields) {
  engine().config.holdingsList = "1/a,2/b,3/c,4/d,5/e";
  ASSERT_EQ(Run(1), 1);
  // Clearing the configuration makes the second run fall back to row 2, and none of the first
  // run's five items remain.
  engine().config = ConfigTexts{};
  messages.clear();
  ASSERT_EQ(Run(2), 1);
  EXPECT_EQ(Items(fields, kHoldingsGroup), (std::vector<Item>{{853, "x"}, {863, "y*"}}));
  EXPECT_EQ(Items(fields, kBiblioGroup), (std::vector<Item>{{24, "z"}, {246, "ab"}}));
  EXPECT_EQ(settings.holdingsLink, 0);
  EXPECT_EQ(messages[0], "Using default holdings fields for type Local\r\n");
}

TEST_F(Setup, ConfigurationListsReplaceTheDefaultsAndSayWhere) {
  engine().config.holdingsList = "852/ab,866/a*";
  engine().config.biblioList = "22,245/a";
  ASSERT_EQ(Run(0), 1);
  EXPECT_EQ(messages, (std::vector<std::string>{"Config file overrides holdings fields defaults\r\n",
                                                "Config file overrides biblio fields defaults\r\n"}));
  EXPECT_EQ(Items(fields, kHoldingsGroup), (std::vector<Item>{{852, "ab"}, {866, "a*"}}));
  // An item with no slash selects the whole field, so its subfields have no value.
  EXPECT_EQ(Items(fields, kBiblioGroup), (std::vector<Item>{{22, std::nullopt}, {245, "a"}}));
}

TEST_F(Setup, KeyFIsNamedAfterTheGroupMessagesAndGivesTheDefaults) {
  engine().config.holdingsList = "852/a";
  engine().config.marcTypeText = "2";
  ASSERT_EQ(Run(1), 1);
  // The group messages name the caller's type, USMARC, while the biblio fields and the link come
  // from row 2, the type the configuration names.
  EXPECT_EQ(messages, (std::vector<std::string>{"Config file overrides holdings fields defaults\r\n",
                                                "Using default biblio fields for type USMARC\r\n",
                                                "MARC type set to Local by config file\r\n"}));
  EXPECT_EQ(settings.marcType, 2);
  EXPECT_EQ(Items(fields, kHoldingsGroup), (std::vector<Item>{{852, "a"}}));
  EXPECT_EQ(Items(fields, kBiblioGroup), (std::vector<Item>{{24, "z"}, {246, "ab"}}));
  EXPECT_EQ(settings.holdingsLink, 0);
}

TEST_F(Setup, KeyFReadsItsNumberAsAtoiDoes) {
  struct Case {
    const char* text;
    int16_t type;
  } cases[] = {{" 2", 2}, {"+1x", 1}, {"abc", 0}, {"65538", 2}};
  for (const Case& c : cases) {
    engine().config.marcTypeText = c.text;
    messages.clear();
    EXPECT_EQ(Run(1), 1) << c.text;
    EXPECT_EQ(settings.marcType, c.type) << c.text;
    EXPECT_EQ(messages.back(), "MARC type set to " + FormatName(c.type) + " by config file\r\n") << c.text;
  }
}

TEST_F(Setup, KeyFNamingNoRowRefusesTheRun) {
  // "3" and "20" lie past the last row, and "-1" is negative. "32768" wraps to -32768, which the
  // expected message shows through the same atoi-and-cast.
  for (const char* text : {"3", "-1", "20", "32768"}) {
    engine().config.marcTypeText = text;
    messages.clear();
    EXPECT_EQ(Run(1), 0) << text;
    int16_t number = static_cast<int16_t>(std::atoi(text));
    EXPECT_EQ(messages.back(), "Unknown MARC type :" + std::to_string(number) + ":specified by config file\r\n");
    // Both group messages come before the refusal, so the configured type is checked only after
    // the groups are read.
    EXPECT_EQ(messages.size(), 3u);
  }
}

TEST_F(Setup, ACallerTypeNamingNoRowIsRefusedBeforeAnyRowIsRead) {
  for (int16_t type : {int16_t{3}, int16_t{19}, int16_t{-1}, int16_t{-32768}}) {
    messages.clear();
    EXPECT_EQ(Run(type), 0);
    // The caller's type is checked first: one message with no "by config file" ending, and no
    // group gets any items.
    EXPECT_EQ(messages, std::vector<std::string>{"Unknown MARC type :" + std::to_string(type) + ":\r\n"});
    EXPECT_EQ(fields.group[0].count + fields.group[1].count, 0);
  }
}

TEST_F(Setup, TheHoldingsLinkFlagFollowsTheFormatUnlessKeyBIsSet) {
  engine().config.holdingsLink = 5;  // as key S left it
  ASSERT_EQ(Run(2), 1);
  EXPECT_EQ(settings.holdingsLink, 0);

  engine().config.holdingsLink = 5;
  // With a biblio list given, the configuration's flag of 5 is used instead of the row's.
  engine().config.biblioList = "22/a,245/a";
  ASSERT_EQ(Run(2), 1);
  EXPECT_EQ(settings.holdingsLink, 5);

  // A list that keeps nothing leaves the group to the defaults, flag included,
  // although the override message was given.
  engine().config.biblioList = " ;- ";
  messages.clear();
  ASSERT_EQ(Run(1), 1);
  EXPECT_EQ(messages[1], "Config file overrides biblio fields defaults\r\n");
  EXPECT_EQ(Items(fields, kBiblioGroup), kBuiltInBiblio);
  // With the biblio group left to the defaults, the flag comes from row 1, which has 1.
  EXPECT_EQ(settings.holdingsLink, 1);
}

TEST_F(Setup, TheRunWritesTheMessageTextsEmptyAndLeavesTheSettingsAsRead) {
  struct Case {
    std::optional<std::string> preceding, override;
  } cases[] = {{std::nullopt, std::nullopt}, {"Holdings:", std::nullopt}, {std::nullopt, "Ask"}, {"", "Ask"}};
  for (const Case& c : cases) {
    engine().config.preceding = c.preceding;
    engine().config.override = c.override;
    ASSERT_EQ(Run(1), 1);
    // Any configured value, even "" or "Holdings:", gives an empty text in the settings, and no
    // value gives none; the configuration itself keeps what it had.
    EXPECT_EQ(settings.precedingText, c.preceding ? std::optional<std::string>("") : std::nullopt);
    EXPECT_EQ(settings.overrideText, c.override ? std::optional<std::string>("") : std::nullopt);
    EXPECT_EQ(engine().config.preceding, c.preceding);
    EXPECT_EQ(engine().config.override, c.override);
  }
}

TEST_F(Setup, MessageFieldCountIsKeptWithinTheFiveSlots) {
  struct Case {
    int16_t count;
    size_t items;
  } cases[] = {{0, 0}, {2, 2}, {5, 5}, {6, 5}, {32767, 5}, {-1, 0}};
  for (const Case& c : cases) {
    PutRow(2, "Local", 24, "z", 246, "ab", 0, c.count, {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}});
    ASSERT_EQ(Run(2), 1);
    EXPECT_EQ(Items(fields, kHoldingsGroup).size(), c.items) << c.count;
  }
}

TEST_F(Setup, FormatTextsAreReadWithinTheirFieldWidths) {
  // Fields filled to their width carry no terminator.
  const std::string name30 = "Thirty characters long % name!";
  ASSERT_EQ(name30.size(), 30u);
  FormatEntry& e = formatTable().rows[2];
  // Copies exactly 30 bytes with no terminator; the expected message shows the name read as just
  // those 30 characters.
  std::memcpy(e.name, name30.data(), 30);
  std::memcpy(e.issnSubfields, "abcdef", 6);
  std::memcpy(e.titleSubfields, "ghijkl", 6);
  ASSERT_EQ(Run(2), 1);
  EXPECT_EQ(messages[0], "Using default holdings fields for type " + name30 + "\r\n");
  EXPECT_EQ(Items(fields, kBiblioGroup), (std::vector<Item>{{24, "abcdef"}, {246, "ghijkl"}}));
}

TEST(SetupLine, ReadsAFieldListIntoAGroup) {
  // Forty leading zeros before 852 still read as 852, with no overflow from the extra digits.
  const std::string longTag = std::string(40, '0') + "852";
  // Spaces, tabs, CR, LF, ';', '-', '+' and '.' are dropped. Commas split items, and an empty item
  // gives tag 0. One trailing comma adds nothing, but two add a tag-0 item. At most five items are
  // kept.
  struct Case {
    std::string text;
    std::vector<Item> items;
  } cases[] = {
      {"852/abhIt,866/a,866/z*", {{852, "abhIt"}, {866, "a"}, {866, "z*"}}},
      {"852/a,866,,245/ab*", {{852, "a"}, {866, std::nullopt}, {0, std::nullopt}, {245, "ab*"}}},
      {"852/a, 866/b", {{852, "a"}, {866, "b"}}},
      {" 8 5 2 / a ;, 866\t/b\r\n", {{852, "a"}, {866, "b"}}},
      {"1,2,3,4,5,6,7", {{1, std::nullopt}, {2, std::nullopt}, {3, std::nullopt}, {4, std::nullopt}, {5, std::nullopt}}},
      {"852/a,", {{852, "a"}}},
      {"852/a,,", {{852, "a"}, {0, std::nullopt}}},
      {",866", {{0, std::nullopt}, {866, std::nullopt}}},
      {",", {{0, std::nullopt}}},
      {"", {}},
      {"-+ ;.", {}},
      {"852/", {{852, ""}}},
      {"866/a/b", {{866, "a/b"}}},
      {"x866/a", {{0, "a"}}},
      {"86x6/a", {{86, "a"}}},
      {"/a", {{0, "a"}}},
      {"-852/a", {{852, "a"}}},  // the sign is dropped with the other characters
      {longTag + "/a", {{852, "a"}}},
      {"65536/a,70000", {{0, "a"}, {4464, std::nullopt}}},
  };
  // The first slash parts tag from subfields, and later slashes belong to the subfields. Digits
  // are read up to the first letter, so "x866" gives 0 and "86x6" gives 86. Tags wrap modulo
  // 65536: 65536 gives 0 and 70000 gives 70000 - 65536 = 4464.
  for (const Case& c : cases) {
    FieldSelections fields;
    SetupLine(fields.group[kHoldingsGroup], c.text);
    EXPECT_EQ(Items(fields, kHoldingsGroup), c.items) << '"' << c.text << '"';
  }
}

TEST(SetupLine, ReplacesWhatTheGroupHeld) {
  FieldSelections fields;
  SetupLine(fields.group[kBiblioGroup], "1/a,2/b,3/c");
  SetupLine(fields.group[kBiblioGroup], "22");
  EXPECT_EQ(Items(fields, kBiblioGroup), (std::vector<Item>{{22, std::nullopt}}));
  // The old third item's subfields are cleared too, not just hidden by the lower count.
  EXPECT_FALSE(fields.group[kBiblioGroup].items[2].subfields.has_value());
}
