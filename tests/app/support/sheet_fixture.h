// A test with the program's sheet built as at start-up (not shown), over a
// recording engine, scripted prompts and a recording help viewer.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>

#include "app.h"
#include "app_fakes.h"
#include "marc_page.h"
#include "sheet.h"

namespace zeb::app::testing {

class SheetTest : public ::testing::Test {
 protected:
  // Builds the sheet; the engine's formats must be in place before.
  void OpenSheet() {
    app().CreateSheet();
    page = app().m_pMarcPage;
    sheet = app().m_pSheet;
  }
  void TearDown() override { app().DestroySheet(); }

  static CZebApp& app() { return *static_cast<CZebApp*>(wxTheApp); }

  FakeEngine engine;
  ScriptedPrompts prompts;
  RecordingHelp help;
  CConvertSheet* sheet = nullptr;
  CMarcConvert* page = nullptr;
};

}  // namespace zeb::app::testing
