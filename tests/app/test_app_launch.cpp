// ZEB as the system loader starts it: it needs the engine library beside it
// with all its calls, and stops before any window appears without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include "scratch_folder.h"

#ifdef _WIN32
#include "pe_imports_windows.h"
#endif

namespace zeb::app::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  long status;  // exit status; 124 when the time ran out with ZEB still running
  std::string output;
};

#ifdef _WIN32
constexpr const char* kProgram = "ZEB.exe";
constexpr const char* kLibrary = "zebconv.dll";

// The loader's answers when it cannot bind the program's imports.
constexpr long kDllNotFound = static_cast<long>(0xC0000135);
constexpr long kEntryPointNotFound = static_cast<long>(0xC0000139);

// Starts a copy of ZEB in `dir` (with the files placed there) and waits at
// most `seconds`. The loader's failure comes back as the exit status, not as
// a message box: the error mode passes to the program.
Outcome Start(const ScratchFolder& dir, int seconds) {
  Outcome outcome{-1, {}};
  std::wstring program = (dir.path() / kProgram).wstring();
  std::wstring line = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  const BOOL started =
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  SetErrorMode(previousMode);
  if (!started) return outcome;
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(seconds) * 1000) == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, 124);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  outcome.status = static_cast<long>(status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return outcome;
}

#else
constexpr const char* kProgram = "ZEB";
constexpr const char* kLibrary = "libzebconv.so";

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
#endif

void Place(const ScratchFolder& dir, const char* from, const char* as) {
  fs::copy_file(from, dir.path() / as, fs::copy_options::overwrite_existing);
}

TEST(Launch, WithoutTheLibraryOrOneOfItsCallsZebDoesNotStart) {
#ifdef _WIN32
  // The loader's message goes to a debugger only; its status tells which
  // binding failed.
  const struct {
    const char* library;  // placed beside ZEB as zebconv.dll; null: none
    long status;
  } cases[] = {
      {nullptr, kDllNotFound},
      {ZEB_NINE_EXPORTS_LIBRARY, kEntryPointNotFound},
  };
#else
  const struct {
    const char* library;   // placed beside ZEB as libzebconv.so; null: none
    const char* reported;  // what the loader's message names
  } cases[] = {
      {nullptr, "libzebconv.so"},
      {ZEB_NINE_EXPORTS_LIBRARY, "GetNextIndex"},
  };
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library ? c.library : "no library");
#ifdef _WIN32
    // Under wine the import table below stands in for this case.
    if (c.status == kEntryPointNotFound && zeb::test::UnderWine()) continue;
#endif
    ScratchFolder dir;
    Place(dir, ZEB_PROGRAM, kProgram);
    if (c.library) Place(dir, c.library, kLibrary);
    const Outcome outcome = Start(dir, 20);
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.status, 124) << "ZEB started";
#ifdef _WIN32
    EXPECT_EQ(outcome.status, c.status) << std::hex << outcome.status;
#else
    EXPECT_NE(outcome.output.find(c.reported), std::string::npos) << outcome.output;
#endif
  }
}

TEST(Launch, WithTheEngineLibraryBesideItZebRunsUntilClosed) {
  ScratchFolder dir;
  Place(dir, ZEB_PROGRAM, kProgram);
  Place(dir, ZEB_ENGINE_LIBRARY, kLibrary);
  // Still running when the time is up: it found and bound its library and shows its window.
  const Outcome outcome = Start(dir, 3);
  EXPECT_EQ(outcome.status, 124) << outcome.output;
}

#ifdef _WIN32
// The loader binds the program's import table before it runs: all the
// calls are there, by name, so none can be missing once ZEB has started.
TEST(Launch, ZebImportsAllEngineCallsByNameFromTheDll) {
  const std::vector<std::string> expected = {"Convert",       "ConvertEx",         "GenerateTORVAFiles",
                                             "GetFilterScriptName",    "GetKnownTypes",     "GetMessageDetails",
                                             "GetNextIndex",  "GetOverrideMessageText", "GetPrecedingMessageText",
                                             "OutputToScreen", "SaveFormat"};
  std::vector<std::string> imported = zeb::test::ImportedNames(ZEB_PROGRAM, kLibrary);
  std::sort(imported.begin(), imported.end());
  EXPECT_EQ(imported, expected);
}
#endif

}  // namespace
}  // namespace zeb::app::testing
