// Both stages run from the program's two pages through a fresh copy of the
// real engine library: a MARC file converted on the first page, its text
// loaded on the second, through stand-ins for Perl and the site's scripts
// (Linux: the batch runner and the system's perl; Windows: the system's
// command interpreter and the stand-in perl.exe). No window waits for a key.
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "app_fakes.h"
#include "batch_examples.h"
#include "cli_run.h"
#include "engine_calls.h"
#include "loaded_engine.h"
#include "marc_page.h"
#include "resource.h"
#include "scoped_env.h"
#include "scratch_folder.h"
#include "script_names.h"
#include "sheet.h"
#include "standin_perl.h"
#include "torva_page.h"

#ifdef _WIN32
#include <windows.h>

#include "quiet_console_windows.h"
#else
#include "batch_scratch.h"
#endif

namespace zeb::app::testing {
namespace {

using batchtest::ScopedEnv;
namespace fs = std::filesystem;

#ifdef _WIN32
using Quiet = batchtest::QuietConsole;
#else
using Quiet = batchtest::QuietLaunch;
#endif

// Each line of the text with the tags of the stand-in steps it went through.
std::string Tagged(const std::string& text, const std::string& tags) {
  std::string tagged;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    tagged += tags;
    tagged.append(text, start, end - start + 1);
  }
  return tagged;
}

constexpr const char* kDone = "Conversion to VX format complete. Check the log file for any errors.";

class TorvaRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = StandInPerl::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    perl.emplace(work.dir(), engine.dir());
    for (const auto& [name, value] : perl->Found())
      found.push_back(std::make_unique<ScopedEnv>(name.c_str(), value ? value->c_str() : nullptr));
    // The filter writes its output in the current folder.
    oldCwd = fs::current_path();
    fs::current_path(work.path());

    m_previous = UseEngine(&m_calls);
    m_installed = true;
    app().CreateSheet();
  }
  void TearDown() override {
    if (!m_installed) return;
    app().DestroySheet();
    UseEngine(m_previous);
    fs::current_path(oldCwd);
  }
  static CZebApp& app() { return *static_cast<CZebApp*>(wxTheApp); }
  static wxTextCtrl* Edit(wxWindow* page, int id) { return wxStaticCast(page->FindWindow(id), wxTextCtrl); }

  // Converts `input` to `output` on the first page with USMARC; its bytes.
  std::string ConvertOnTheFirstPage(const std::string& input, const std::string& output) {
    CMarcConvert* marc = app().m_pMarcPage;
    EXPECT_TRUE(wxStaticCast(marc->FindWindow(IDC_FORMAT_LIST), wxChoice)->SetStringSelection("USMARC"));
    Edit(marc, IDC_INPUT_FILE)->SetValue(wxString::FromUTF8(input));
    Edit(marc, IDC_OUTPUT_FILE)->SetValue(wxString::FromUTF8(output));
    Click(marc, IDC_CONVERT);
    return ReadBytes(U8(output));
  }
  CTORVAGenerate* SecondPage() {
    app().m_pSheet->GetBookCtrl()->SetSelection(1);
    return app().m_pTorvaPage;
  }
  std::vector<std::string> Received(const std::string& script) const { return ReadRecord(U8(engine.dir() + script + ".args")); }
  void ForgetWhatTheScriptsReceived() const {
    for (const char* script : {"hdm.pl", "lhdimport.pl", "lhindex.pl", "dedupekey.pl"})
      fs::remove(U8(engine.dir() + script + ".args"));
  }

  Quiet quiet;
  ScratchFolder work;
  LoadedEngine engine{{LoadedEngine::File{"holdout.cfg", "I:Holdings:\r\nD:Ask at the desk\r\n"}}};
  std::optional<StandInPerl> perl;
  std::vector<std::unique_ptr<ScopedEnv>> found;
  EngineCalls m_calls{engine.Convert,       engine.GenerateTORVAFiles,     engine.GetFilterScriptName,
                      engine.GetKnownTypes, engine.GetMessageDetails,      engine.GetNextIndex,
                      engine.GetOverrideMessageText, engine.GetPrecedingMessageText, engine.OutputToScreen,
                      engine.SaveFormat,
                      engine.ConvertEx};
  const EngineCalls* m_previous = nullptr;
  bool m_installed = false;
  ScriptedPrompts prompts;
  fs::path oldCwd;
};

TEST_F(TorvaRun, TheFirstPagesOutputBecomesTheLoadFiles) {
  const std::string text = work.dir() + "nature.txt";
  const std::string converted = ConvertOnTheFirstPage(ZEB_FIXTURES_DIR "/app/nature.marc", text);
  ASSERT_EQ(converted.rfind("0028-0836\tNature", 0), 0u) << converted;

  CTORVAGenerate* page = SecondPage();
  EXPECT_EQ(Edit(page, IDC_INPUT_FILE)->GetValue(), text);
  EXPECT_EQ(Edit(page, IDC_PRECEDING_TEXT)->GetValue(), "Holdings:");
  EXPECT_EQ(Edit(page, IDC_DEFAULT_MESSAGE)->GetValue(), "Ask at the desk");
  const std::string load = work.dir() + "load";
  fs::create_directories(load);
  const std::string fixup = work.dir() + "local fixes.txt";
  WriteBytes(fixup, "");
  Edit(page, IDC_OUTPUT_FILE)->SetValue(load);
  Edit(page, IDC_FIXUP_FILES)->SetValue(fixup);
  wxStaticCast(page->FindWindow(IDC_USE_FILTER), wxCheckBox)->SetValue(true);
  Click(page, IDC_TORVA_CONVERT);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kDone);

  // Every step's output carries the tags of the steps the data went through.
  const std::string out = load + kEngineSeparator;
  EXPECT_EQ(ReadBytes(out + "torva.lhi"), Tagged(converted, "lhi lhm flt "));
  for (const char* name : {"torva.dat", "torva.lhm", "torva.lhd", "torva.log"})
    EXPECT_TRUE(fs::exists(out + name)) << name;
  EXPECT_EQ(Received("dedupekey.pl"), (std::vector<std::string>{"-i", text, "-o", "filtered.tmp"}));
  EXPECT_EQ(Received("hdm.pl"),
            (std::vector<std::string>{"filtered.tmp", fixup, "-o", out + "torva.dat", "-m", out + "torva.lhm", "-l",
                                      out + "torva.log", "-d", "Ask at the desk", "-i", "Holdings:", "-c",
                                      EngineFolder(engine.dir()) + "holdout.cfg"}));

  // A step that fails stops the load, and the page names it: a status of 3
  // or -1, a crash, or (for the steps whose script writes its files) none made.
  const struct {
    const char* script;
    std::string step;
  } steps[] = {{"dedupekey.pl", "the filter dedupekey.pl"},
               {"hdm.pl", "hdm.pl"},
               {"lhdimport.pl", "lhdimport.pl"},
               {"lhindex.pl", "lhindex.pl"}};
  for (const char* how : {batchtest::kFailStep, batchtest::kMinusOneStep, batchtest::kCrashStep, batchtest::kSkipStep}) {
    for (const auto& f : steps) {
      if (how == batchtest::kSkipStep && f.step != "hdm.pl") continue;
      const std::string what = std::string(how) + "=" + f.script;
      ScopedEnv failing(how, f.script);
      prompts.messages.clear();
      Click(page, IDC_TORVA_CONVERT);
      ASSERT_EQ(prompts.messages.size(), 1u) << what;
      EXPECT_EQ(prompts.messages[0].text, "The holdings load stopped at a step that failed.\n\n"
                                          "The holdings load stopped: " +
                                              f.step + " failed. The load files are not complete.")
          << what;
      EXPECT_EQ(prompts.messages[0].caption, "Error") << what;
    }
  }

  // Without Perl the engine writes nothing and the page says why, and
  // which key to set.
  fs::remove(out + "torva.lhi");
  perl->Forget();
  prompts.messages.clear();
  Click(page, IDC_TORVA_CONVERT);
  ASSERT_EQ(prompts.messages.size(), 1u);
  const std::string shown = prompts.messages[0].text.utf8_string();
  EXPECT_EQ(shown.rfind("Unable to find Perl Interpreter\n\nPerl was not found: the key "
                        "HKEY_LOCAL_MACHINE\\SOFTWARE\\VARNEX INFORMATION\\PERL5003 (",
                        0),
            0u)
      << shown;
  EXPECT_NE(shown.find(") has no value Path. Set Path to the Perl folder"), std::string::npos) << shown;
  EXPECT_EQ(prompts.messages[0].caption, "Error");
  EXPECT_FALSE(fs::exists(out + "torva.lhi"));
}

// File names, a folder and a message in several scripts, through both
// pages. Under Windows a load whose names the system's code pages cannot
// carry to Perl is refused, naming the text, before anything runs.
TEST_F(TorvaRun, NamesInAnyScriptArriveUnchangedOrAreRefusedByName) {
  const std::string marc = ReadBytes(ZEB_FIXTURES_DIR "/app/nature.marc");
  for (const ScriptName& n : kScriptNames) {
    app().m_pSheet->GetBookCtrl()->SetSelection(0);
    const std::string input = work.dir() + n.text + ".mrc";
    WriteBytes(U8(input), marc);
    const std::string text = work.dir() + n.text + ".txt";
    const std::string converted = ConvertOnTheFirstPage(input, text);
    ASSERT_EQ(converted.rfind("0028-0836\tNature", 0), 0u) << n.language << ": " << converted;

    CTORVAGenerate* page = SecondPage();
    // The page takes the first page's output when first shown; later it
    // keeps what the user typed.
    if (&n == &kScriptNames[0]) {
      EXPECT_EQ(Edit(page, IDC_INPUT_FILE)->GetValue().utf8_string(), text);
    }
    Edit(page, IDC_INPUT_FILE)->SetValue(wxString::FromUTF8(text));
    const std::string load = work.dir() + "Ausgabe " + n.text;
    fs::create_directories(U8(load));
    const std::string message = "Keine " + n.text;
    Edit(page, IDC_OUTPUT_FILE)->SetValue(wxString::FromUTF8(load));
    Edit(page, IDC_DEFAULT_MESSAGE)->SetValue(wxString::FromUTF8(message));
    Edit(page, IDC_PRECEDING_TEXT)->SetValue("");
    wxStaticCast(page->FindWindow(IDC_USE_FILTER), wxCheckBox)->SetValue(false);
    ForgetWhatTheScriptsReceived();
    prompts.messages.clear();
    Click(page, IDC_TORVA_CONVERT);
    ASSERT_EQ(prompts.messages.size(), 1u) << n.language;
    const std::string shown = prompts.messages[0].text.utf8_string();
    const bool arrived = shown == kDone;
#ifdef _WIN32
    if (GetACP() == 1252 && n.westernWindows) {
      EXPECT_EQ(arrived, *n.westernWindows) << n.language << ": " << shown;
    }
#else
    EXPECT_TRUE(arrived) << n.language << ": " << shown;
#endif
    if (!arrived) {
      EXPECT_EQ(shown, "A name or text cannot be handed to the Perl scripts unchanged on this system.\n\n"
                       "hdm.bat was not written: the input file \"" +
                           text + "\" holds a character that can't reach the Perl scripts unchanged on this system.")
          << n.language;
      EXPECT_FALSE(fs::exists(U8(engine.dir() + "hdm.pl.args"))) << n.language;
      continue;
    }
    const std::string out = load + kEngineSeparator;
    EXPECT_EQ(Received("hdm.pl"),
              (std::vector<std::string>{text, "-o", out + "torva.dat", "-m", out + "torva.lhm", "-l", out + "torva.log",
                                        "-d", message, "-c", EngineFolder(engine.dir()) + "holdout.cfg"}))
        << n.language;
    EXPECT_EQ(ReadBytes(U8(out + "torva.lhi")), Tagged(converted, "lhi lhm ")) << n.language;
#ifdef _WIN32
    // Perl reads its command line in the ANSI code page: it sees the same.
    for (const char* script : {"hdm.pl", "lhdimport.pl", "lhindex.pl"}) {
      const std::string recorded = engine.dir() + script;
      EXPECT_EQ(ReadBytes(U8(recorded + ".ansi")), ReadBytes(U8(recorded + ".wide"))) << n.language << ": " << script;
    }
#endif
  }
}

}  // namespace
}  // namespace zeb::app::testing
