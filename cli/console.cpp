/*
 * Console input and output at the system's edge. On Windows the arguments are read again from the
 * UTF-16 command line and turned into UTF-8. A console gets its text converted to UTF-16 through
 * WriteConsoleW, while a redirected stream gets the UTF-8 bytes. On other systems bytes pass as
 * they are. One shared stop flag is set by a signal handler or a console control handler;
 * StopRequests installs that handler when built and removes it when destroyed.
 */
#include "console.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <climits>
#else
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace zeb::cli {

#ifdef _WIN32

namespace {

std::string Narrow(const wchar_t* text) {
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The count includes the terminating null, so 1 or less means an empty text or a failed
  // conversion.
  if (needed <= 1) return {};
  std::string out(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), needed, nullptr, nullptr);
  // Drops the terminating null that the second conversion wrote into the last byte.
  out.pop_back();
  return out;
}

// UTF-8 to UTF-16; a byte that is not UTF-8 (a text of the engine's older
// files) is shown as the character it is in the ANSI code page.
std::wstring Wide(std::string_view text) {
  std::wstring out;
  // The conversion calls take an int length, so a longer text yields an empty result.
  if (text.size() > INT_MAX) return out;
  const int length = static_cast<int>(text.size());
  // MB_ERR_INVALID_CHARS makes the count fail on any byte that is not UTF-8. Then the whole text
  // is read in the ANSI code page, not just the bad byte.
  int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  const UINT codePage = needed > 0 ? CP_UTF8 : CP_ACP;
  if (needed <= 0) needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return out;
  out.resize(static_cast<size_t>(needed));
  MultiByteToWideChar(codePage, 0, text.data(), length, out.data(), needed);
  return out;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // If the wide command line cannot be split, the argv bytes are used as given.
  if (!wide) {
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
  }
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

void Write(std::FILE* stream, std::string_view text) {
  // Flushed first so that text buffered earlier through stdio comes out ahead of this console
  // write.
  std::fflush(stream);
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console, so a file or pipe falls through to fwrite with the
  // UTF-8 bytes.
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    const std::wstring wide = Wide(text);
    for (size_t done = 0; done < wide.size();) {
      DWORD put = 0;
      // Writes at most 8192 UTF-16 units per call, advancing by what was put; a failed call or a
      // call that puts nothing ends the loop.
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
      if (!WriteConsoleW(handle, wide.data() + done, chunk, &put, nullptr) || put == 0) break;
      done += put;
    }
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

bool InputIsInteractive() {
  DWORD mode = 0;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  return input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
}

void SetEnvironment(const char* name, const char* value) { SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str()); }

#else

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

bool InputIsInteractive() { return isatty(STDIN_FILENO) == 1; }

void SetEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

#endif

namespace {

// Written by a signal handler (or, on Windows, the console's handler
// thread), read by the engine: a lock-free value of its own.
volatile int32_t g_stopRequested = 0;

// Sets the request; answers whether it was set already.
bool AskToStop() {
#if defined(__GNUC__) || defined(__clang__)
  // The exchange answers the old value, so of two near-simultaneous requests only one sees 0.
  return __atomic_exchange_n(&g_stopRequested, 1, __ATOMIC_RELAXED) != 0;
#else
  const bool asked = g_stopRequested != 0;
  g_stopRequested = 1;
  return asked;
#endif
}

#ifdef _WIN32

BOOL WINAPI OnConsoleEvent(DWORD event) {
  // Other events (close, logoff, shutdown) go to the next handler. TRUE marks the event as
  // handled.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // The second request goes on to the handler that ends the program.
  return AskToStop() ? FALSE : TRUE;
}

#else

struct sigaction g_previous[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};

void OnSignal(int number) {
  // The first request only sets the flag and returns.
  if (!AskToStop()) return;
  // Asked again: end as the signal would have ended the program.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  // Restores the default action before raising, so the process ends by the signal itself.
  sigaction(number, &fallback, nullptr);
  raise(number);
}

#endif

}  // namespace

StopRequests::StopRequests() {
  // Cleared on each construction, so a request left over from an earlier run does not stop the new
  // one.
  g_stopRequested = 0;
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // With SA_RESTART, a system call interrupted by the handler resumes instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  // The actions in place before are saved so the destructor can put them back.
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
#endif
}

StopRequests::~StopRequests() {
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#else
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
#endif
}

// The engine polls the flag through this pointer between records.
const volatile int32_t* StopRequests::Requested() { return &g_stopRequested; }

}  // namespace zeb::cli
