// Entry point of every program test: starts the toolkit with the program's
// own application object (so that commands reach it as they do in ZEB), but
// without its start-up, and runs the tests.
#include <gtest/gtest.h>
#include <wx/init.h>

#include <cstdio>

#include "app.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // A failed check of the toolkit fails the test instead of opening a window.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "toolkit check failed in " << func << ": " << cond << " " << msg;
  });
  wxApp::SetInstance(new zeb::app::CZebApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "The toolkit cannot start: the program tests need a display.\n");
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
