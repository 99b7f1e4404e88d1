// Both stages run from the program's two pages through a fresh copy of the
// real engine library: a MARC file converted on the first page, its text
// loaded on the second, through the batch runner and stand-ins for the
// site's Perl scripts. No window opens and nothing waits for a key.
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <optional>

#include "app.h"
#include "app_fakes.h"
#include "batch_scratch.h"
#include "engine_calls.h"
#include "loaded_engine.h"
#include "marc_page.h"
#include "resource.h"
#include "sheet.h"
#include "torva_page.h"

namespace zeb::app::testing {
namespace {

using batchtest::PerlRegistry;
using batchtest::QuietLaunch;
using batchtest::ReadFile;
using batchtest::ReadRecord;
using batchtest::ScopedEnv;
using batchtest::ScratchDir;
using batchtest::WriteFile;
namespace fs = std::filesystem;

constexpr const char* kPerl = "/usr/bin/perl";

class TorvaRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kPerl)) GTEST_SKIP() << "needs " << kPerl;
    fs::create_directories(scratch / "perl/bin");
    fs::create_symlink(kPerl, scratch / "perl/bin/perl");
    WriteFile(scratch / "hklm.reg", PerlRegistry({{"Path", (scratch / "perl").string()}}));
    registry.emplace("ZEBRINET_REGISTRY", (scratch / "hklm.reg").c_str());
    // The runner and the site's scripts lie beside the engine library.
    fs::create_symlink(ZEB_BIN_DIR "/batchrun", engine.dir() + "batchrun");
    for (const char* script : {"hdm.pl", "lhdimport.pl", "lhindex.pl", "dedupekey.pl"})
      fs::copy_file(ZEB_FIXTURES_DIR "/batch/standin.pl", engine.dir() + script);
    // The filter writes its output in the current directory.
    oldCwd = fs::current_path();
    fs::current_path(scratch.path());

    m_previous = UseEngine(&m_calls);
    m_installed = true;
    app().CreateSheet();
  }
  void TearDown() override {
    app().DestroySheet();
    if (m_installed) UseEngine(m_previous);
    if (!oldCwd.empty()) fs::current_path(oldCwd);
  }
  static CZebApp& app() { return *static_cast<CZebApp*>(wxTheApp); }
  static wxTextCtrl* Edit(wxWindow* page, int id) { return wxStaticCast(page->FindWindow(id), wxTextCtrl); }

  QuietLaunch quiet;
  ScratchDir scratch;
  std::optional<ScopedEnv> registry;
  LoadedEngine engine{{LoadedEngine::File{"holdout.cfg", "I:Holdings:\r\nD:Ask at the desk\r\n"}}};
  EngineCalls m_calls{engine.Convert,       engine.GenerateTORVAFiles,     engine.GetFilterScriptName,
                      engine.GetKnownTypes, engine.GetMessageDetails,      engine.GetNextIndex,
                      engine.GetOverrideMessageText, engine.GetPrecedingMessageText, engine.OutputToScreen,
                      engine.SaveFormat};
  const EngineCalls* m_previous = nullptr;
  bool m_installed = false;
  ScriptedPrompts prompts;
  fs::path oldCwd;
};

TEST_F(TorvaRun, TheFirstPagesOutputBecomesTheLoadFiles) {
  CMarcConvert* marc = app().m_pMarcPage;
  ASSERT_TRUE(wxStaticCast(marc->FindWindow(IDC_FORMAT_LIST), wxChoice)->SetStringSelection("USMARC"));
  const std::string text = (scratch / "nature.txt").string();
  Edit(marc, IDC_INPUT_FILE)->SetValue(ZEB_FIXTURES_DIR "/app/nature.marc");
  Edit(marc, IDC_OUTPUT_FILE)->SetValue(text);
  Click(marc, IDC_CONVERT);
  const std::string converted = ReadFile(text);
  ASSERT_EQ(converted.rfind("0028-0836\tNature", 0), 0u) << converted;

  app().m_pSheet->GetBookCtrl()->SetSelection(1);
  CTORVAGenerate* page = app().m_pTorvaPage;
  EXPECT_EQ(Edit(page, IDC_INPUT_FILE)->GetValue(), text);
  EXPECT_EQ(Edit(page, IDC_PRECEDING_TEXT)->GetValue(), "Holdings:");
  EXPECT_EQ(Edit(page, IDC_DEFAULT_MESSAGE)->GetValue(), "Ask at the desk");
  const std::string load = (scratch / "load").string();
  fs::create_directories(load);
  const std::string fixup = (scratch / "local fixes.txt").string();
  WriteFile(fixup, "");
  Edit(page, IDC_OUTPUT_FILE)->SetValue(load);
  Edit(page, IDC_FIXUP_FILES)->SetValue(fixup);
  auto* useFilter = wxStaticCast(page->FindWindow(IDC_USE_FILTER), wxCheckBox);
  useFilter->SetValue(true);
  Click(page, IDC_TORVA_CONVERT);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "Conversion to VX format complete. Check the log file for any errors.");

  // Every step's output carries the tags of the steps the data went through.
  std::string expected;
  for (size_t start = 0, end; (end = converted.find('\n', start)) != std::string::npos; start = end + 1)
    expected += "lhi lhm flt " + converted.substr(start, end - start + 1);
  EXPECT_EQ(ReadFile(fs::path(load) / "torva.lhi"), expected);
  for (const char* name : {"torva.dat", "torva.lhm", "torva.lhd", "torva.log"})
    EXPECT_TRUE(fs::exists(fs::path(load) / name)) << name;
  EXPECT_EQ(ReadRecord(engine.dir() + "dedupekey.pl.args"),
            (std::vector<std::string>{"-i", text, "-o", "filtered.tmp"}));
  const std::string out = load + "/";
  EXPECT_EQ(ReadRecord(engine.dir() + "hdm.pl.args"),
            (std::vector<std::string>{"filtered.tmp", fixup, "-o", out + "torva.dat", "-m", out + "torva.lhm", "-l",
                                      out + "torva.log", "-d", "Ask at the desk", "-i", "Holdings:", "-c",
                                      engine.dir() + "holdout.cfg"}));

  // A step that fails stops the load, and the page names it.
  {
    ScopedEnv failing("ZEB_STANDIN_FAIL", "lhindex.pl");
    prompts.messages.clear();
    Click(page, IDC_TORVA_CONVERT);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text,
              "The holdings load stopped at a step that failed.\n\n"
              "The holdings load stopped: lhindex.pl failed. The load files are not complete.");
    EXPECT_EQ(prompts.messages[0].caption, "Error");
  }

  // Without Perl the engine writes nothing and the page says why.
  fs::remove(fs::path(load) / "torva.lhi");
  ScopedEnv noRegistry("ZEBRINET_REGISTRY", (scratch / "none.reg").c_str());
  prompts.messages.clear();
  Click(page, IDC_TORVA_CONVERT);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, "Unable to find Perl Interpreter");
  EXPECT_EQ(prompts.messages[0].caption, "Error");
  EXPECT_FALSE(fs::exists(fs::path(load) / "torva.lhi"));
}

}  // namespace
}  // namespace zeb::app::testing
