// The checks and arguments of a holdings generation: the delimiter, the
// fix-up list, the order of the checks, the texts for the engine and what
// its result means.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "generate_rules.h"
#include "scratch_folder.h"

namespace zeb::rules {
namespace {

// Accepted are: nothing; one character, counting a multi-byte UTF-8 character as one; a backslash
// followed by one character; or a lone backslash. Two characters, or one character followed by a
// backslash, are refused.
TEST(Delimiter, OneCharacterOrAnEscapedOne) {
  const struct {
    const char* delimiter;
    bool accepted;
  } cases[] = {
      {"", true},      {"|", true},     {"\\t", true},  {"\\", true},  {"\\\\", true},  {" ", true},
      {"\xc2\xa7", true}, {"\\\xc2\xa7", true},
      {"ab", false},   {"\\ab", false}, {"t\\", false}, {"  ", false}, {"|||", false}, {"\xc2\xa7\xc2\xa7", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DelimiterAccepted(c.delimiter), c.accepted) << c.delimiter;
}

TEST(FixupList, EveryPieceMustNameAnExistingFile) {
  const std::set<std::string> files = {"a.fix", "b.fix", "with space.fix"};
  // Checks names exactly as given, so the pieces are never trimmed.
  const FileExists exists = [&files](const std::string& name) { return files.count(name) > 0; };
  const struct {
    const char* list;
    std::optional<std::string> missing;
  } cases[] = {
      {"", std::nullopt},          {"a.fix", std::nullopt},  {"a.fix;b.fix", std::nullopt},
      {"with space.fix;a.fix", std::nullopt},
      {"a.fix;c.fix", "c.fix"},    {"c.fix;a.fix", "c.fix"}, {"a.fix;", ""},
      {";a.fix", ""},              {"a.fix;;b.fix", ""},     {";", ""},
      {" a.fix", " a.fix"},        {"a.fix ;b.fix", "a.fix "},
  };
  // The list is split on ';' and the first piece that does not exist is returned. An empty piece
  // is returned as "", and " a.fix" keeps its blank. A wholly empty list has nothing missing.
  for (const auto& c : cases) EXPECT_EQ(MissingFixup(c.list, exists), c.missing) << c.list;
  // Empty pieces are kept, at the ends and between separators: ";a;;b;" gives 5 pieces.
  EXPECT_EQ(SplitFixupList(";a;;b;"), (std::vector<std::string>{"", "a", "", "b", ""}));
}

TEST(Checks, TheDelimiterComesFirstThenTheInputThenTheFixupsThenTheOutputFolder) {
  const FileExists exists = [](const std::string& name) { return name == "in.txt" || name == "a.fix"; };
  const FileExists isFolder = [](const std::string& name) { return name == "load"; };
  const struct {
    const char* delimiter;
    const char* input;
    const char* fixups;
    const char* output;
    Refusal refusal;
  } cases[] = {
      {"ab", "missing.txt", "x.fix", "none", Refusal::Delimiter},
      {"", "missing.txt", "x.fix", "none", Refusal::Input},
      {"", "", "", "", Refusal::Input},
      {"\\t", "in.txt", "a.fix;x.fix", "none", Refusal::Fixup},
      {"\\t", "in.txt", "a.fix;", "", Refusal::Fixup},
      {"\\t", "in.txt", "a.fix", "none", Refusal::OutputFolder},
      {"\\t", "in.txt", "a.fix", "load", Refusal::None},
      {"", "in.txt", "", "", Refusal::None},  // the current folder
  };
  for (const auto& c : cases) {
    TorvaEntries entries;
    entries.delimiter = c.delimiter;
    entries.input = c.input;
    entries.fixups = c.fixups;
    entries.outputDirectory = c.output;
    // The first check that fails decides the refusal, even when later entries are also wrong. An
    // empty input fails because exists("") is false. An empty fix-up list passes, and so does an
    // empty output entry.
    EXPECT_EQ(FirstRefusal(entries, exists, isFolder), c.refusal)
        << c.delimiter << " " << c.input << " " << c.fixups << " " << c.output;
  }
}

TEST(Arguments, TheFilterOnlyWhenUsedAndTheDelimiterOnlyWhenGiven) {
  TorvaEntries entries;
  entries.input = "/data/in.txt";
  entries.outputDirectory = "/load/";
  entries.fixups = "/a.fix;/b.fix";
  entries.defaultMessage = "Voir \xe0 l'accueil";
  entries.precedingText = "Fonds \xc3\xa0:";
  entries.filterName = "dedupekey.pl";

  // Paths and texts pass through byte for byte, including a default message that is not valid
  // UTF-8. The filter name is left out until useFilter is set.
  TorvaArguments arguments = BuildArguments(entries);
  EXPECT_EQ(arguments.input, "/data/in.txt");
  EXPECT_EQ(arguments.outputDirectory, "/load/");
  EXPECT_EQ(arguments.fixups, "/a.fix;/b.fix");
  EXPECT_EQ(arguments.filter, "");
  EXPECT_EQ(arguments.defaultMessage, "Voir \xe0 l'accueil");
  EXPECT_EQ(arguments.precedingText, "Fonds \xc3\xa0:");
  // An empty delimiter entry gives no delimiter argument at all, rather than an empty one.
  EXPECT_EQ(arguments.delimiter, std::nullopt);

  entries.useFilter = true;
  entries.delimiter = "\\t";
  arguments = BuildArguments(entries);
  EXPECT_EQ(arguments.filter, "dedupekey.pl");
  EXPECT_EQ(arguments.delimiter, "\\t");
}

TEST(Checks, AnOutputFolderIsAFolderThatIsThereUnderItsUtf8Name) {
  namespace fs = std::filesystem;
  // Copies the path's UTF-8 bytes into a plain std::string, which is the form IsDirectory takes.
  const auto utf8 = [](const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
  };
  const ScratchFolder scratch;
  const fs::path root = scratch.path();
  const fs::path folder = root / u8"Bestände é";
  fs::create_directories(folder);
  WriteBytes(folder / "file.txt", "x");
  EXPECT_TRUE(IsDirectory(utf8(folder)));
  // A trailing slash still names the folder.
  EXPECT_TRUE(IsDirectory(utf8(folder) + "/"));
  EXPECT_FALSE(IsDirectory(utf8(folder / "file.txt")));
  // This name differs from the folder's by one letter, so no such folder exists.
  EXPECT_FALSE(IsDirectory(utf8(root / u8"Bestande é")));
  EXPECT_FALSE(IsDirectory(""));
}

TEST(EngineResult, OnlyZeroIsDone) {
  // Only 0 means done. 117 and 119 and the two named constants each have a result of their own,
  // and every other value, 1 and −1 included, is Other.
  EXPECT_EQ(ClassifyGenerateResult(0), GenerateResult::Done);
  EXPECT_EQ(ClassifyGenerateResult(117), GenerateResult::NoPerl);
  EXPECT_EQ(ClassifyGenerateResult(119), GenerateResult::NoBatchFile);
  EXPECT_EQ(ClassifyGenerateResult(ZEB_GENERATE_STEP_FAILED), GenerateResult::StepFailed);
  EXPECT_EQ(ClassifyGenerateResult(ZEB_GENERATE_TEXT_REFUSED), GenerateResult::TextRefused);
  EXPECT_EQ(ClassifyGenerateResult(1), GenerateResult::Other);
  EXPECT_EQ(ClassifyGenerateResult(-1), GenerateResult::Other);
}

}  // namespace
}  // namespace zeb::rules
