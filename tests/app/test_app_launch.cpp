// ZEB as the system loader starts it: it needs the engine library beside it
// with all ten calls, and stops before any window appears without them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "scratch_folder.h"

namespace zeb::app::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;  // exit status; 124 when the time ran out with ZEB still running
  std::string output;
};

// Starts a copy of ZEB in `dir` (with the files placed there) and waits at
// most `seconds`.
Outcome Start(const ScratchFolder& dir, int seconds) {
  const std::string command =
      "timeout " + std::to_string(seconds) + " '" + (dir.path() / "ZEB").string() + "' 2>&1";
  Outcome outcome{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return outcome;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) outcome.output.append(buffer, n);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

void Place(const ScratchFolder& dir, const char* from, const char* as) {
  fs::copy_file(from, dir.path() / as, fs::copy_options::overwrite_existing);
}

TEST(Launch, WithoutTheLibraryOrOneOfItsCallsZebDoesNotStart) {
  const struct {
    const char* library;   // placed beside ZEB as libzebconv.so; null: none
    const char* reported;  // what the loader's message names
  } cases[] = {
      {nullptr, "libzebconv.so"},
      {ZEB_NINE_EXPORTS_LIBRARY, "GetNextIndex"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    ScratchFolder dir;
    Place(dir, ZEB_PROGRAM, "ZEB");
    if (c.library) Place(dir, c.library, "libzebconv.so");
    const Outcome outcome = Start(dir, 20);
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.status, 124) << "ZEB started";
    EXPECT_NE(outcome.output.find(c.reported), std::string::npos) << outcome.output;
  }
}

TEST(Launch, WithTheEngineLibraryBesideItZebRunsUntilClosed) {
  ScratchFolder dir;
  Place(dir, ZEB_PROGRAM, "ZEB");
  Place(dir, ZEB_ENGINE_LIBRARY, "libzebconv.so");
  // Still running when the time is up: it found and bound its library and shows its window.
  const Outcome outcome = Start(dir, 3);
  EXPECT_EQ(outcome.status, 124) << outcome.output;
}

}  // namespace
}  // namespace zeb::app::testing
