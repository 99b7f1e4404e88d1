// The help book shipped beside ZEB: every context the program opens leads to
// its topic, and every entry of the contents and the index to a page of the
// book.
#include <gtest/gtest.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpdata.h>
#include <wx/sstream.h>

#include <cstring>
#include <memory>

#include "engine_calls.h"
#include "help.h"
#include "loaded_engine.h"
#include "resource.h"
#include "utf8_path.h"

namespace zeb::app {
namespace {

class HelpBook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wxFileSystem::AddHandler(new wxArchiveFSHandler); }
  static void TearDownTestSuite() { wxFileSystem::CleanUpHandlers(); }

  void SetUp() override { ASSERT_TRUE(book.AddBook(ZEB_BIN_DIR "/ZEB.htb")); }

  // The text of a page of the book, without the anchor of `location`;
  // empty when it cannot be opened. ("ZEB.htb#zip:a.html#b": the first '#'
  // leads into the archive, the last one to an anchor.)
  static std::string Page(const wxString& location) {
    wxString page = location;
    const wxString anchor = location.AfterLast('#');
    if (!anchor.Contains(":")) page = location.BeforeLast('#');
    wxFileSystem files;
    std::unique_ptr<wxFSFile> file(files.OpenFile(page));
    if (!file) return {};
    wxStringOutputStream text;
    file->GetStream()->Read(text);
    return text.GetString().utf8_string();
  }

  wxHtmlHelpData book;
};

TEST_F(HelpBook, EveryContextOpensItsTopic) {
  const struct {
    int context;
    const char* heading;
  } topics[] = {
      {HELP_MARC_CONVERT, "<h2>Convert MARC to ASCII</h2>"},
      {HELP_TORVA_GENERATE, "<h2>Convert ASCII to VX-Holdings</h2>"},
      {HELP_FORMAT_DEFINITION, "<h2>MARC Format Definition</h2>"},
  };
  for (const auto& topic : topics) {
    const wxString location = book.FindPageById(topic.context);
    ASSERT_FALSE(location.empty()) << topic.context;
    EXPECT_NE(Page(location).find(topic.heading), std::string::npos) << location;
  }
}

TEST_F(HelpBook, ContentsAndIndexLeadToPagesOfTheBook) {
  ASSERT_GT(book.GetIndexArray().size(), 10u);
  for (const wxHtmlHelpDataItems* items : {&book.GetContentsArray(), &book.GetIndexArray()}) {
    for (size_t i = 0; i < items->size(); ++i) {
      const wxHtmlHelpDataItem& item = (*items)[i];
      if (item.level == 0) continue;  // the book itself
      const std::string page = Page(item.GetFullPath());
      EXPECT_FALSE(page.empty()) << item.name << ": " << item.GetFullPath();
      const wxString anchor = item.page.AfterFirst('#');
      if (!anchor.empty()) {
        EXPECT_NE(page.find("name=\"" + anchor.utf8_string() + "\""), std::string::npos) << item.page;
      }
    }
  }
}

// The foot of the help window names the folder the engine in use keeps the
// user's formats and hdm.bat in: a copy of the real engine in a folder of
// its own, whose format save lands in the folder named.
TEST(HelpWindow, NamesTheFolderTheEngineInUseWritesTo) {
  LoadedEngine engine;
  const EngineCalls calls{engine.Convert,       engine.GenerateTORVAFiles,     engine.GetFilterScriptName,
                          engine.GetKnownTypes, engine.GetMessageDetails,      engine.GetNextIndex,
                          engine.GetOverrideMessageText, engine.GetPrecedingMessageText, engine.OutputToScreen,
                          engine.SaveFormat,    engine.ConvertEx};
  const EngineCalls* previous = UseEngine(&calls);
  const wxString line = DataFolderLine();
  UseEngine(previous);
  EXPECT_EQ(line, "Your formats and hdm.bat: " + wxString::FromUTF8(EngineFolder(engine.dir())));

  FormatEntry rows[ZEB_MAX_FORMATS]{};
  MessageFieldSpec specs[ZEB_MAX_FORMATS * ZEB_SPEC_SLOTS]{};
  const int32_t count = engine.GetKnownTypes(rows);
  engine.GetMessageDetails(specs);
  FormatEntry entry = rows[0];
  std::memset(entry.name, 0, sizeof entry.name);
  std::memcpy(entry.name, "Bestände é", std::strlen("Bestände é"));
  ASSERT_EQ(engine.SaveFormat(count, &entry, &specs[0]), 1);
  EXPECT_NE(engine.files("holdings.dat").find("Bestände é,"), std::string::npos);
}

}  // namespace
}  // namespace zeb::app
