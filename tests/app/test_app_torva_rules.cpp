// Decisions of the holdings generation page that need no window: the
// fix-up list, where file dialogs open, the encodings of the engine's texts
// and the messages for a refusal and for the engine's result.
#include <gtest/gtest.h>

#include "native_path.h"
#include "resource.h"
#include "torva_rules.h"

namespace zeb::app {
namespace {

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
    EXPECT_EQ(start.directory, testing::NativePath(c.directory).c_str()) << c.current;
    EXPECT_EQ(start.file, c.file) << c.current;
  }
}

TEST(OutputDirectory, TheProgramsFolderEndsWithItsSeparator) {
  EXPECT_EQ(FolderOf("/opt/zebrinet/ZEB"), testing::NativePath("/opt/zebrinet/").c_str());
  EXPECT_EQ(FolderOf("/opt/a b/ZEB"), testing::NativePath("/opt/a b/").c_str());
  EXPECT_EQ(FolderOf("/ZEB"), testing::NativePath("/").c_str());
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

TEST(EngineResult, EachFailureHasItsOwnText) {
  EXPECT_EQ(ResultMessageId(0), 0);
  EXPECT_EQ(ResultMessageId(117), IDS_NO_PERL);
  EXPECT_EQ(ResultMessageId(119), IDS_NO_BATCH_FILE);
}

TEST(Refusals, EachHasItsOwnText) {
  EXPECT_EQ(RefusalMessageId(rules::Refusal::None), 0);
  EXPECT_EQ(RefusalMessageId(rules::Refusal::Delimiter), IDS_BAD_DELIMITER);
  EXPECT_EQ(RefusalMessageId(rules::Refusal::Input), IDS_NEED_INPUT);
  EXPECT_EQ(RefusalMessageId(rules::Refusal::Fixup), IDS_NO_FIXUP_FILE);
  EXPECT_EQ(RefusalMessageId(rules::Refusal::OutputFolder), IDS_NO_OUTPUT_FOLDER);
}

}  // namespace
}  // namespace zeb::app
