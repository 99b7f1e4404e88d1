#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <stdexcept>

#include "cli_run.h"

namespace {

std::wstring Wide(const std::string& utf8) { return U8(utf8).wstring(); }

// One argument as the C runtime's and CommandLineToArgvW's reading takes it
// back: quoted when it holds a blank or a quote or is empty, with the
// backslashes before a quote (or the closing one) doubled.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  for (auto at = argument.begin();; ++at) {
    size_t backslashes = 0;
    while (at != argument.end() && *at == L'\\') {
      ++at;
      ++backslashes;
    }
    if (at == argument.end()) {
      line.append(backslashes * 2, L'\\');
      break;
    }
    if (*at == L'"') line.append(backslashes * 2 + 1, L'\\');
    else line.append(backslashes, L'\\');
    line += *at;
  }
  line += L'"';
}

bool SameName(const std::wstring& entry, const std::wstring& name) {
  if (entry.size() <= name.size() || entry[name.size()] != L'=') return false;
  return std::equal(name.begin(), name.end(), entry.begin(),
                    [](wchar_t a, wchar_t b) { return std::towupper(a) == std::towupper(b); });
}

// This process's environment with the changes made, as CreateProcessW takes
// it: "name=value" entries, each ending with a NUL, and one more NUL.
std::wstring EnvironmentBlock(const ProgramCopy::Environment& changes) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) entries.emplace_back(entry);
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : changes) {
    const std::wstring wideName = Wide(name);
    std::erase_if(entries, [&](const std::wstring& entry) { return SameName(entry, wideName); });
    if (value) entries.push_back(wideName + L"=" + Wide(*value));
  }
  std::wstring block;
  for (const std::wstring& entry : entries) block += entry + L'\0';
  return block + L'\0';
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {
    if (h_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a standard handle for the program");
  }
  ~Handle() { CloseHandle(h_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

HANDLE Inherited(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A Windows program's text output, CR LF ending each line, read as text:
// LF. Output with a line feed of its own is left as it is, so that a
// comparison shows it.
std::string AsText(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return bytes;
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

}  // namespace

CliResult ProgramCopy::Run(const std::vector<std::string>& arguments, const Environment& environment) const {
  const std::wstring program = Wide(dir() + kProgramName);
  std::wstring line;
  AppendArgument(line, program);
  for (const std::string& a : arguments) AppendArgument(line, Wide(a));

  // The system's own interpreter runs hdm.bat, whatever the caller's COMSPEC.
  Environment settings = {{"COMSPEC", std::nullopt}};
  settings.insert(settings.end(), environment.begin(), environment.end());
  std::wstring block = EnvironmentBlock(settings);

  const std::string outFile = m_folder.dir() + "stdout";
  const std::string errFile = m_folder.dir() + "stderr";
  CliResult result;
  {
    Handle in(Inherited("NUL", GENERIC_READ, OPEN_EXISTING));
    Handle out(Inherited(outFile, GENERIC_WRITE, CREATE_ALWAYS));
    Handle err(Inherited(errFile, GENERIC_WRITE, CREATE_ALWAYS));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    const std::wstring folder = Wide(work());
    // A console of its own without a window, as a scheduled task has: the
    // interpreter shares it and reads NUL at the batch file's pause.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                        block.data(), folder.c_str(), &startup, &process))
      throw std::runtime_error("cannot start " + dir() + kProgramName);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result.status = code;
  }
  result.out = AsText(ReadBytes(outFile));
  result.err = AsText(ReadBytes(errFile));
  return result;
}
