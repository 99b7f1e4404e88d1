// Load and unload of the engine: its folder, the order of the load steps, and
// that every file it uses lies beside the library file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "formats.h"
#include "frame.h"
#include "library_loader.h"
#include "loaded_engine.h"
#include "scratch_folder.h"
#include "state.h"

namespace fs = std::filesystem;
using namespace zeb;

namespace {

// A non-null callback, so the test can see the load clear it.
int32_t Callback(const char*, intptr_t) { return 0; }

// Maps each file name in the folder, not recursing, to its bytes. Comparing two such maps shows
// whether anything was written, created or removed.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files[entry.path().filename().string()] = ReadBytes(entry.path());
  return files;
}

}  // namespace

TEST(EngineDirectory, IsTheDriveAndDirectoryOfTheModuleFile) {
  // This path is over 300 characters, longer than a 260-character path buffer would hold.
  const std::string deep = "/" + std::string(150, 'a') + "/" + std::string(150, 'b') + "/";
  struct Case {
    std::string fileName;
    std::string directory;
  } cases[] = {
      {"C:\\Program Files\\Zebrinet\\zebconv.dll", "C:\\Program Files\\Zebrinet\\"},
      {"d:/zeb/zebconv.dll", "d:/zeb/"},
      {"C:\\zebconv.dll", "C:\\"},
      {"\\\\server\\share\\dir\\zebconv.dll", "\\\\server\\share\\dir\\"},
      {"/usr/lib/zebrinet/libzebconv.so", "/usr/lib/zebrinet/"},
      {"/libzebconv.so", "/"},
      {"C:\\mixed/sep\\zebconv.dll", "C:\\mixed/sep\\"},
      {deep + "libzebconv.so", deep},
      {"zebconv.dll", ""},
      {"C:zebconv.dll", "C:"},
      {"", ""},
      // UTF-8: no byte of "Bestände é" is a separator.
      {"C:\\Bestände é\\zebconv.dll", "C:\\Bestände é\\"},
  };
  // The directory is everything through the last '\' or '/', with either separator counting. A
  // name with neither gives an empty directory, and "C:zebconv.dll" keeps "C:".
  for (const Case& c : cases) EXPECT_EQ(SplitEngineDirectory(c.fileName), c.directory) << c.fileName;
}

TEST(LoadSteps, ResetTheStateAndReadTheFilesBesideTheModule) {
  ScratchFolder folder;
  folder.Write("holdout.cfg", "I:Before\nS:1\n");
  folder.Write("holdings.dat", "One,22,a,245,anp,1,0,,0,,0,,0,,0,,0,,\r\nTwo,22,a,245,anp,0,0,,0,,0,,0,,0,,0,,\r\n"
                               "Three,22,a,245,anp,0,0,,0,,0,,0,,0,,0,,\r\n");
  EngineState& state = engine();
  state = {};
  // Values left from an earlier load must be reset by LoadEngine, not carried over.
  state.config.override = "from an earlier load";
  state.config.holdingsLink = 9;
  state.callback = Callback;
  state.userValue = 42;

  // LoadEngine is given the module file's full path and takes its folder from it, so holdout.cfg
  // and holdings.dat are read from there.
  LoadEngine(folder.dir() + zebtest::kEngineFileName);

  EXPECT_EQ(state.engineDirectory, folder.dir());
  EXPECT_EQ(state.config.preceding, "Before");
  EXPECT_FALSE(state.config.override);
  EXPECT_EQ(state.config.holdingsLink, 1);
  // The three lines of holdings.dat give rows 0 to 2, so the next index is 3.
  EXPECT_EQ(NextFormatIndex(), 3);
  EXPECT_EQ(FormatName(2), "Three");
  EXPECT_EQ(state.callback, nullptr);
  EXPECT_EQ(state.userValue, 0);

  const auto before = Contents(folder.path());
  UnloadEngine();
  EXPECT_FALSE(state.config.preceding);
  // Unload clears the loaded configuration but changes no file in the folder.
  EXPECT_EQ(Contents(folder.path()), before);
}

TEST(LoadedLibrary, UsesItsOwnFolderEvenWhenThePathIsLong) {
  std::string deep;
  // Six components of 61 bytes each make a path of at least 366 characters, which the assertion
  // below bounds from below.
  for (int i = 0; i < 6; ++i) deep += std::string(60, static_cast<char>('a' + i)) + "/";
  LoadedEngine e({{"holdout.cfg", "D:Deep\r\n"}}, deep);
  ASSERT_GT(e.dir().size(), 300u);
  EXPECT_STREQ(e.GetOverrideMessageText(), "Deep");
  EXPECT_EQ(e.GetNextIndex(), 2);
  EXPECT_TRUE(e.exists("holdings.dat"));
  FormatEntry rows[20] = {};
  MessageFieldSpec specs[6] = {};
  ASSERT_EQ(e.GetKnownTypes(rows), 2);
  // Saving row 1 with zeroed specs at index 2 adds a copy of the USMARC row to the file in the
  // deep folder.
  EXPECT_EQ(e.SaveFormat(2, &rows[1], specs), 1);
  EXPECT_EQ(e.GetNextIndex(), 3);
  EXPECT_NE(e.files("holdings.dat").find("USMARC,"), std::string::npos);
}

TEST(LoadedLibrary, UnloadWritesNothing) {
  // Even a config with many keys set is not written back when the library unloads.
  LoadedEngine e({{"holdout.cfg", "I:a\r\nD:b\r\nB:245/a\r\nH:852\r\nL:x.log\r\nF:1\r\nS:1\r\n"},
                  {"holdings.dat", "A,\r\nB,\r\n"}});
  const fs::path folder = e.dir();
  const auto before = Contents(folder);
  e.Unload();
  EXPECT_EQ(Contents(folder), before);
}

TEST(LoadedLibrary, LoadedByARelativeNameKeepsItsFolderAfterTheCurrentFolderChanges) {
  ScratchFolder lib;
  ScratchFolder elsewhere;
  fs::copy_file(fs::path(ZEB_BIN_DIR) / zebtest::kEngineFileName, lib.path() / zebtest::kEngineFileName);
  const fs::path previous = fs::current_path();
  fs::current_path(lib.path());
  // The library is opened by a relative name, so its folder must be fixed at load time, before the
  // current folder changes.
  void* handle = zebtest::OpenLibrary(std::string("./") + zebtest::kEngineFileName);
  fs::current_path(elsewhere.path());
  auto known = reinterpret_cast<decltype(&GetKnownTypes)>(zebtest::FindSymbol(handle, "GetKnownTypes"));
  auto save = reinterpret_cast<decltype(&SaveFormat)>(zebtest::FindSymbol(handle, "SaveFormat"));
  ASSERT_TRUE(known && save);
  FormatEntry rows[20] = {};
  MessageFieldSpec specs[6] = {};
  ASSERT_EQ(known(rows), 2);
  // rows[0] is saved back with zeroed specs, so row 0 is written with count 0 and empty slots, as
  // the expected file shows.
  EXPECT_EQ(save(0, &rows[0], specs), 1);
  zebtest::CloseLibrary(handle);
  fs::current_path(previous);
  EXPECT_EQ(lib.Read("holdings.dat"), "OCLC Serials Union List,22,a,245,anp,1,0,,0,,0,,0,,0,,0,,\r\n"
                                      "USMARC,22,a,245,anp,1,3,,852,abhIt,866,a,866,z*,0,,0,,\r\n");
  // Nothing may be written in the folder that was current at save time.
  EXPECT_FALSE(fs::exists(elsewhere.path() / "holdings.dat"));
}
