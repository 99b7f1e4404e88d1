// ZEB as the system loader starts it: it needs the engine library beside it
// with all ten calls, and stops before any window appears without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include "scratch_folder.h"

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

// wine binds an import that the DLL lacks to a stub that fails only when
// called, so there a program starts that Windows would refuse.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The names a PE program imports from `dll` at load time (from its import
// directory; delay-loaded imports are not there). Empty when the file is
// not a 64-bit program or its tables lie outside the file.
std::vector<std::string> ImportedNames(const std::string& program, const char* dll) {
  std::ifstream in(program, std::ios::binary);
  const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto at = [&](size_t offset, size_t size) -> const char* {
    return offset <= image.size() && size <= image.size() - offset ? image.data() + offset : nullptr;
  };
  IMAGE_DOS_HEADER dos;
  IMAGE_NT_HEADERS64 nt;
  if (!at(0, sizeof dos)) return {};
  std::memcpy(&dos, image.data(), sizeof dos);
  const char* ntAt = at(static_cast<size_t>(dos.e_lfanew), sizeof nt);
  if (!ntAt) return {};
  std::memcpy(&nt, ntAt, sizeof nt);
  if (nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) return {};
  const size_t sections = static_cast<size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                          nt.FileHeader.SizeOfOptionalHeader;
  // The file offset of a relative virtual address, through the section table.
  auto fileOffset = [&](DWORD rva) -> size_t {
    for (size_t i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER section;
      const char* sectionAt = at(sections + i * sizeof section, sizeof section);
      if (!sectionAt) return image.size();
      std::memcpy(&section, sectionAt, sizeof section);
      if (rva >= section.VirtualAddress && rva - section.VirtualAddress < section.SizeOfRawData)
        return section.PointerToRawData + (rva - section.VirtualAddress);
    }
    return image.size();
  };
  auto text = [&](DWORD rva) {
    const size_t offset = fileOffset(rva);
    const char* start = at(offset, 0);
    if (!start) return std::string();
    return std::string(start, strnlen(start, image.size() - offset));
  };
  std::vector<std::string> names;
  const DWORD importsRva = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  for (size_t i = 0;; ++i) {
    IMAGE_IMPORT_DESCRIPTOR entry;
    const char* entryAt = at(fileOffset(importsRva) + i * sizeof entry, sizeof entry);
    if (!entryAt) break;
    std::memcpy(&entry, entryAt, sizeof entry);
    if (entry.Name == 0) break;
    if (_stricmp(text(entry.Name).c_str(), dll) != 0) continue;
    for (size_t k = 0;; ++k) {
      IMAGE_THUNK_DATA64 thunk;
      const char* thunkAt = at(fileOffset(entry.OriginalFirstThunk) + k * sizeof thunk, sizeof thunk);
      if (!thunkAt) break;
      std::memcpy(&thunk, thunkAt, sizeof thunk);
      if (thunk.u1.AddressOfData == 0) break;
      if (IMAGE_SNAP_BY_ORDINAL64(thunk.u1.Ordinal)) continue;
      names.push_back(text(static_cast<DWORD>(thunk.u1.AddressOfData) + offsetof(IMAGE_IMPORT_BY_NAME, Name)));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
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
    if (c.status == kEntryPointNotFound && UnderWine()) continue;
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
// The loader binds the program's import table before it runs: all ten
// calls are there, by name, so none can be missing once ZEB has started.
TEST(Launch, ZebImportsAllTenEngineCallsByNameFromTheDll) {
  const std::vector<std::string> expected = {"Convert",           "GenerateTORVAFiles",     "GetFilterScriptName",
                                             "GetKnownTypes",     "GetMessageDetails",      "GetNextIndex",
                                             "GetOverrideMessageText", "GetPrecedingMessageText", "OutputToScreen",
                                             "SaveFormat"};
  EXPECT_EQ(ImportedNames(ZEB_PROGRAM, kLibrary), expected);
}
#endif

}  // namespace
}  // namespace zeb::app::testing
