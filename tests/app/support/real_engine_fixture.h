// A test with the program's sheet built as at start-up (not shown) over a
// fresh copy of the real engine library, in a folder of its own, so that no
// holdout.cfg or holdings.dat of the build folder plays a part or is left;
// with scripted prompts and a scratch folder for the files a test writes.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>

#include "app.h"
#include "app_fakes.h"
#include "engine_calls.h"
#include "loaded_engine.h"
#include "marc_page.h"
#include "scratch_folder.h"
#include "sheet.h"

namespace zeb::app::testing {

class RealEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = UseEngine(&m_calls);
    app().CreateSheet();
    page = app().m_pMarcPage;
  }
  void TearDown() override {
    app().DestroySheet();
    UseEngine(m_previous);
  }
  static CZebApp& app() { return *static_cast<CZebApp*>(wxTheApp); }

  LoadedEngine engine;
  ScriptedPrompts prompts;
  ScratchFolder work;
  CMarcConvert* page = nullptr;

 private:
  EngineCalls m_calls{engine.Convert,       engine.GenerateTORVAFiles,     engine.GetFilterScriptName,
                      engine.GetKnownTypes, engine.GetMessageDetails,      engine.GetNextIndex,
                      engine.GetOverrideMessageText, engine.GetPrecedingMessageText, engine.OutputToScreen,
                      engine.SaveFormat,
                      engine.ConvertEx};
  const EngineCalls* m_previous = nullptr;
};

}  // namespace zeb::app::testing
