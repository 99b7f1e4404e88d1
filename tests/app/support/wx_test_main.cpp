// Entry point of every program test: starts the toolkit with the program's
// own application object (so that commands reach it as they do in ZEB), but
// without its start-up, and runs the tests.
#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Connecting to a busy virtual display now and then fails at once; a fresh
// start of this test program a moment later then connects. Anything that
// fails every time still fails.
[[noreturn]] void StartAgainOrGiveUp(const std::vector<char*>& originalArgs) {
  const char* tries = std::getenv("ZEB_TEST_DISPLAY_TRIES");
  const int done = tries ? std::atoi(tries) : 0;
#ifndef _WIN32
  if (done < 3) {
    setenv("ZEB_TEST_DISPLAY_TRIES", std::to_string(done + 1).c_str(), 1);
    sleep(1);
    execv("/proc/self/exe", originalArgs.data());
  }
#else
  (void)done, (void)originalArgs;
#endif
  std::fprintf(stderr, "The toolkit cannot start: the program tests need a display.\n");
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> originalArgs(argv, argv + argc);
  originalArgs.push_back(nullptr);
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
  // The toolkit's own reason for a failed start goes to the test's output.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  if (!wxEntryStart(argc, argv)) StartAgainOrGiveUp(originalArgs);
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
