#include "platform/windows/command.h"

#include <optional>
#include <vector>

#include "batch.h"
#include "platform/platform.h"
#include "zebconv_terms.h"

namespace zeb::platform {

std::wstring InterpreterCommandLine(std::wstring_view interpreter, std::wstring_view batchPath, bool noWait) {
  std::wstring line = L"\"";
  line += interpreter;
  line += L"\" /V:OFF /c \"\"";
  line += batchPath;
  line += L"\"";
  if (noWait) {
    line += L' ';
    line += Wide(std::string(kNoWaitArgument));
  }
  line += L"\"";
  return line;
}

DWORD InterpreterCreationFlags(bool callerHasConsole) {
  return CREATE_UNICODE_ENVIRONMENT | (callerHasConsole ? 0 : CREATE_NEW_CONSOLE);
}

std::wstring DefaultInterpreter() {
  std::vector<wchar_t> folder(MAX_PATH + 1, L'\0');
  UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (length >= folder.size()) {
    folder.assign(length + 1, L'\0');
    length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  }
  if (length == 0 || length >= folder.size()) return L"cmd.exe";
  return std::wstring(folder.data(), length) + L"\\cmd.exe";
}

namespace {

// A console without a window of its own (a hidden one, as a service or a
// machine without a display has) is a console all the same: the
// interpreter shares it rather than open a window nobody could see.
bool CallerHasConsole() { return GetConsoleWindow() != nullptr || GetConsoleCP() != 0; }

std::wstring Environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  if (length == 0 || length >= size) return {};
  value.resize(length);
  return value;
}

// The interpreter reads the batch file in its console's code page, which
// hdm.bat is written for: the OEM code page, which a new console has. A
// shared console is set to it for the run and given back as it was.
class ConsoleCodePages {
 public:
  ConsoleCodePages() : input_(GetConsoleCP()), output_(GetConsoleOutputCP()) {
    if (input_ != 0) SetConsoleCP(GetOEMCP());
    if (output_ != 0) SetConsoleOutputCP(GetOEMCP());
  }
  ~ConsoleCodePages() {
    if (input_ != 0) SetConsoleCP(input_);
    if (output_ != 0) SetConsoleOutputCP(output_);
  }
  ConsoleCodePages(const ConsoleCodePages&) = delete;
  ConsoleCodePages& operator=(const ConsoleCodePages&) = delete;

 private:
  UINT input_;
  UINT output_;
};

// Starts the interpreter on the batch file and waits for it to end. False
// when it could not be started.
bool RunAndWait(const std::wstring& interpreter, const std::wstring& batchPath, bool noWait, BatchLaunch& launch) {
  launch = {Narrow(interpreter), false, std::nullopt};
  std::wstring line = InterpreterCommandLine(interpreter, batchPath, noWait);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  const bool shared = CallerHasConsole();
  if (shared) {
    // The caller's standard handles, redirected or not, are the
    // interpreter's: what the caller reads and writes, it does too.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION process{};
  std::optional<ConsoleCodePages> codePages;
  if (shared) codePages.emplace();
  if (!CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, shared ? TRUE : FALSE,
                      InterpreterCreationFlags(shared), nullptr, nullptr, &startup, &process))
    return false;
  launch.started = true;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(process.hProcess, &code)) launch.exitStatus = static_cast<int32_t>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

std::string MachineRegistryName() { return "in the registry"; }

bool ProgramExists(const std::string& path) { return IsRegularFile(path); }

bool UnattendedRun() { return Environment(Wide(kNoWaitVariable).c_str()) == L"1"; }

BatchLaunch RunBatchFile(const std::string& batchPath, const std::string&, bool noWait) {
  BatchLaunch launch;
  const std::wstring batch = Wide(batchPath);
  const std::wstring comspec = Environment(L"COMSPEC");
  if (!comspec.empty() && RunAndWait(comspec, batch, noWait, launch)) return launch;
  RunAndWait(DefaultInterpreter(), batch, noWait, launch);
  return launch;
}

}  // namespace zeb::platform
