// Stand-in for perl.exe (and for a command interpreter named by COMSPEC),
// for the tests of hdm.bat under Windows. Records its whole command line in
// "<its own path>.cmdline". Called as Perl ("-I<lib>" and "-n" options, then a
// script), it records the script's arguments in "<script>.args", each
// followed by a NUL, as the C runtime split them, and as CommandLineToArgvW
// splits its command line ("<script>.shell", the same way), and does what
// the stand-in load scripts do: copies the files it is given, each line
// tagged with the step, so that a test can follow the data through the
// chain. It also records the script's command line as given
// ("<script>.wide") and as a program that reads it in the ANSI code page
// sees it, as Perl does ("<script>.ansi"), both in UTF-8.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// A text of the ANSI code page in UTF-16.
std::wstring Ansi(const char* text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  out.pop_back();
  return out;
}

void WriteFile(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out << bytes;
}

std::string ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each line of text (ending with its line feed, if any) with the tag before it.
std::string Tagged(const std::string& text, const std::string& tag) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    out += tag + " " + text.substr(start, end - start);
    start = end;
  }
  return out;
}

// Standard input and output as bytes, untouched by the runtime's text mode.
std::string ReadIn() {
  std::string all;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) all.append(buffer, got);
  return all;
}

void WriteOut(const std::string& bytes) {
  DWORD put = 0;
  ::WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

std::wstring BaseName(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<wchar_t> self(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  WriteFile(std::wstring(self.data(), length) + L".cmdline", Utf8(GetCommandLineW()));
  // Started as a command interpreter (its first argument an option such as
  // /c), it records and runs nothing.
  if (argc > 1 && argv[1][0] == L'/') return 0;

  int at = 1;
  while (at < argc && (std::wstring(argv[at]).rfind(L"-I", 0) == 0 || std::wstring(argv[at]) == L"-n")) ++at;
  if (at >= argc) return 0;
  const std::wstring script = argv[at++];
  std::string record;
  std::vector<std::wstring> plain;
  std::map<wchar_t, std::wstring> options;
  for (; at < argc; ++at) {
    const std::wstring arg = argv[at];
    record += Utf8(arg) + '\0';
    if (arg.size() == 2 && arg[0] == L'-' && arg[1] >= L'a' && arg[1] <= L'z' && at + 1 < argc) {
      options[arg[1]] = argv[at + 1];
      record += Utf8(argv[at + 1]) + '\0';
      ++at;
    } else {
      plain.push_back(arg);
    }
  }
  WriteFile(script + L".args", record);
  // The same words as the system's own splitting of the command line finds them.
  int count = 0;
  if (wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count)) {
    std::string shell;
    int word = 1;
    while (word < count && (std::wstring(words[word]).rfind(L"-I", 0) == 0 || std::wstring(words[word]) == L"-n")) ++word;
    for (++word; word < count; ++word) shell += Utf8(words[word]) + '\0';
    LocalFree(words);
    WriteFile(script + L".shell", shell);
  }
  WriteFile(script + L".wide", Utf8(GetCommandLineW()));
  WriteFile(script + L".ansi", Utf8(Ansi(GetCommandLineA())));

  const std::wstring name = BaseName(script);
  // A test makes one step fail (ZEB_STANDIN_FAIL), end well without
  // writing its files (ZEB_STANDIN_SKIP), exit with -1, or crash, by the
  // script's name.
  const auto named = [&name](const wchar_t* variable) {
    wchar_t value[MAX_PATH] = {};
    const DWORD size = GetEnvironmentVariableW(variable, value, MAX_PATH);
    return size > 0 && size < MAX_PATH && name == value;
  };
  if (named(L"ZEB_STANDIN_FAIL")) return 3;
  if (named(L"ZEB_STANDIN_SKIP")) return 0;
  if (named(L"ZEB_STANDIN_MINUS_ONE")) return -1;
  if (named(L"ZEB_STANDIN_CRASH")) {
    // An access violation that nothing handles ends the process with its
    // code, 0xC0000005, without the system's crash dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  }
  if (name == L"lhindex.pl") {
    WriteOut(Tagged(ReadIn(), "lhi"));
  } else if (name == L"hdm.pl") {
    const std::string input = ReadFile(plain.at(0));
    WriteFile(options.at(L'o'), Tagged(input, "dat"));
    WriteFile(options.at(L'm'), Tagged(input, "lhm"));
    WriteFile(options.at(L'l'), "log\n");
  } else if (name == L"lhdimport.pl") {
    WriteOut(Tagged(ReadFile(options.at(L's')), "lhd"));
  } else {
    WriteFile(options.at(L'o'), Tagged(ReadFile(options.at(L'i')), "flt"));
  }
  return 0;
}
