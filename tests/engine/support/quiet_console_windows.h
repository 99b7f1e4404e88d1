// The console every Windows test that runs the holdings batch file shares
// with the command interpreter.
#pragma once

#include <windows.h>

namespace batchtest {

// A console for this program, shared with the interpreter, and standard
// input from NUL, handed on to it, so that the batch file's final pause
// never waits for a key. (Wine starts a program without a terminal with a
// console that cannot be used; a new one is made.) Standard output and
// error stay where they were.
class QuietConsole {
 public:
  QuietConsole()
      : in_(GetStdHandle(STD_INPUT_HANDLE)), out_(GetStdHandle(STD_OUTPUT_HANDLE)), err_(GetStdHandle(STD_ERROR_HANDLE)) {
    if (GetConsoleCP() == 0) {
      FreeConsole();
      AllocConsole();
      SetStdHandle(STD_OUTPUT_HANDLE, out_);
      SetStdHandle(STD_ERROR_HANDLE, err_);
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    nul_ = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
    SetStdHandle(STD_INPUT_HANDLE, nul_);
  }
  ~QuietConsole() {
    SetStdHandle(STD_INPUT_HANDLE, in_);
    CloseHandle(nul_);
  }
  QuietConsole(const QuietConsole&) = delete;
  QuietConsole& operator=(const QuietConsole&) = delete;

 private:
  HANDLE in_, out_, err_;
  HANDLE nul_;
};

}  // namespace batchtest
