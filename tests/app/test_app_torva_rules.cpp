// Decisions of the holdings generation page that need no window: the
// delimiter, the fix-up list, where file dialogs open, the order of the
// checks, the texts for the engine and the message for its result.
#include <gtest/gtest.h>

#include <set>

#include "resource.h"
#include "torva_rules.h"

namespace zeb::app {
namespace {

TEST(Delimiter, OneCharacterOrAnEscapedOne) {
  const struct {
    wxString delimiter;
    bool accepted;
  } cases[] = {
      {"", true},       {"|", true},       {"\\t", true},       {"\\", true},    {"\\\\", true},
      {" ", true},      {wxString::FromUTF8("\xc2\xa7"), true}, {wxString::FromUTF8("\\\xc2\xa7"), true},
      {"ab", false},    {"\\ab", false},   {"t\\", false},      {"  ", false},   {"|||", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DelimiterAccepted(c.delimiter), c.accepted) << c.delimiter;
}

TEST(FixupList, EveryPieceMustNameAnExistingFile) {
  const std::set<wxString> files = {"a.fix", "b.fix", "with space.fix"};
  const FileExists exists = [&files](const wxString& name) { return files.count(name) > 0; };
  const struct {
    const char* list;
    bool passes;
  } cases[] = {
      {"", true},           {"a.fix", true},      {"a.fix;b.fix", true}, {"with space.fix;a.fix", true},
      {"a.fix;c.fix", false}, {"c.fix;a.fix", false}, {"a.fix;", false},   {";a.fix", false},
      {"a.fix;;b.fix", false}, {";", false},       {" a.fix", false},     {"a.fix ;b.fix", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FixupFilesExist(c.list, exists), c.passes) << c.list;
  EXPECT_EQ(SplitFixupList(";a;;b;"), (std::vector<wxString>{"", "a", "", "b", ""}));
}

TEST(FixupList, BrowseAddsOneNameAndStartsFromTheLastOne) {
  EXPECT_EQ(AppendFixup("", "/x/a.fix"), "/x/a.fix");
  EXPECT_EQ(AppendFixup("/x/a.fix", "/y/b.fix"), "/x/a.fix;/y/b.fix");
  EXPECT_EQ(AppendFixup("a.fix;", "b.fix"), "a.fix;;b.fix");  // as typed; the check refuses it later
  EXPECT_EQ(LastFixup(""), "");
  EXPECT_EQ(LastFixup("/x/a.fix;/y/b.fix"), "/y/b.fix");
  EXPECT_EQ(LastFixup("/x/a.fix;"), "");
}

TEST(FileDialog, OpensInTheFolderOfTheCurrentName) {
  const struct {
    const char* current;
    const char* directory;
    const char* file;
  } cases[] = {
      {"/data/old.txt", "/data", "old.txt"},
      {"old.txt", "", "old.txt"},
      {"dedupekey.pl", "", "dedupekey.pl"},
      {"/data/", "/data", ""},
      {"", "", ""},
      {"/data/in 100%.txt", "/data", "in 100%.txt"},
  };
  for (const auto& c : cases) {
    const DialogStart start = SplitForDialog(c.current);
    EXPECT_EQ(start.directory, c.directory) << c.current;
    EXPECT_EQ(start.file, c.file) << c.current;
  }
}

TEST(OutputDirectory, TheProgramsFolderEndsWithItsSeparator) {
  EXPECT_EQ(FolderOf("/opt/zebrinet/ZEB"), "/opt/zebrinet/");
  EXPECT_EQ(FolderOf("/opt/a b/ZEB"), "/opt/a b/");
  EXPECT_EQ(FolderOf("/ZEB"), "/");
}

TEST(Checks, TheDelimiterComesFirstThenTheInputThenTheFixups) {
  const FileExists exists = [](const wxString& name) { return name == "in.txt" || name == "a.fix"; };
  const struct {
    const char* delimiter;
    const char* input;
    const char* fixups;
    int refusal;
  } cases[] = {
      {"ab", "missing.txt", "x.fix", IDS_BAD_DELIMITER},
      {"", "missing.txt", "x.fix", IDS_NEED_INPUT},
      {"", "", "", IDS_NEED_INPUT},
      {"\\t", "in.txt", "a.fix;x.fix", IDS_NO_FIXUP_FILE},
      {"\\t", "in.txt", "a.fix;", IDS_NO_FIXUP_FILE},
      {"\\t", "in.txt", "a.fix", 0},
      {"", "in.txt", "", 0},
  };
  for (const auto& c : cases) {
    TorvaEntries entries;
    entries.delimiter = c.delimiter;
    entries.input = c.input;
    entries.fixups = c.fixups;
    EXPECT_EQ(FirstRefusal(entries, exists), c.refusal) << c.delimiter << " " << c.input << " " << c.fixups;
  }
}

TEST(EngineTexts, GoBackInTheEncodingTheyWereReadIn) {
  EXPECT_EQ(EngineTextEncoding(""), TextEncoding::Utf8);
  EXPECT_EQ(EngineTextEncoding("Holdings:"), TextEncoding::Utf8);
  EXPECT_EQ(EngineTextEncoding("Caf\xc3\xa9"), TextEncoding::Utf8);
  EXPECT_EQ(EngineTextEncoding("Caf\xe9"), TextEncoding::Latin1);

  const wxString cafe = wxString::FromUTF8("Caf\xc3\xa9");
  EXPECT_EQ(ToEngineText(cafe, TextEncoding::Utf8), "Caf\xc3\xa9");
  EXPECT_EQ(ToEngineText(cafe, TextEncoding::Latin1), "Caf\xe9");
  // Every byte read as Latin-1 comes back as itself, the C1 range included.
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  ASSERT_EQ(EngineTextEncoding(all), TextEncoding::Latin1);
  EXPECT_EQ(ToEngineText(wxString(all.data(), wxConvISO8859_1, all.size()), TextEncoding::Latin1), all);
  // A character Latin-1 lacks makes the whole text UTF-8 rather than lose it.
  EXPECT_EQ(ToEngineText(wxString::FromUTF8("Caf\xc3\xa9 \xe2\x82\xac"), TextEncoding::Latin1),
            "Caf\xc3\xa9 \xe2\x82\xac");
}

TEST(Arguments, TheFilterOnlyWhenTickedAndTheDelimiterOnlyWhenGiven) {
  TorvaEntries entries;
  entries.input = "/data/in.txt";
  entries.outputDirectory = "/load/";
  entries.fixups = "/a.fix;/b.fix";
  entries.defaultMessage = wxString::FromUTF8("Voir \xc3\xa0 l'accueil");
  entries.precedingText = wxString::FromUTF8("Fonds \xc3\xa0:");
  entries.filterName = "dedupekey.pl";

  TorvaArguments arguments = BuildArguments(entries, TextEncoding::Latin1, TextEncoding::Utf8);
  EXPECT_EQ(arguments.input, "/data/in.txt");
  EXPECT_EQ(arguments.outputDirectory, "/load/");
  EXPECT_EQ(arguments.fixups, "/a.fix;/b.fix");
  EXPECT_EQ(arguments.filter, "");
  EXPECT_EQ(arguments.defaultMessage, "Voir \xe0 l'accueil");
  EXPECT_EQ(arguments.precedingText, "Fonds \xc3\xa0:");
  EXPECT_EQ(arguments.delimiter, std::nullopt);

  entries.useFilter = true;
  entries.delimiter = "\\t";
  arguments = BuildArguments(entries, TextEncoding::Utf8, TextEncoding::Utf8);
  EXPECT_EQ(arguments.filter, "dedupekey.pl");
  EXPECT_EQ(arguments.delimiter, "\\t");
}

TEST(EngineResult, EachFailureHasItsOwnText) {
  EXPECT_EQ(ResultMessageId(0), 0);
  EXPECT_EQ(ResultMessageId(117), IDS_NO_PERL);
  EXPECT_EQ(ResultMessageId(119), IDS_NO_BATCH_FILE);
}

}  // namespace
}  // namespace zeb::app
