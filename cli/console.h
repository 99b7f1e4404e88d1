// The program's text at the system's edge: its arguments as UTF-8, and its
// output, which is UTF-8 throughout, written so that it reads right. On
// Windows the arguments come from the system as UTF-16, and a console is
// written in UTF-16 (a redirected stream gets the UTF-8 bytes); elsewhere
// both are bytes as they are.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::cli {

// The program's arguments, the program's name first, in UTF-8.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Writes the text to the stream and flushes it.
void Write(std::FILE* stream, std::string_view text);

// Whether standard input is an interactive console or terminal: someone
// there can answer a pause. A scheduler's run, or input from a file or a
// pipe, has none.
bool InputIsInteractive();

// Sets a variable of this process's environment, which programs it starts
// and the engine's calls see.
void SetEnvironment(const char* name, const char* value);

// While one lives, Ctrl-C and a request to end the program (SIGINT and
// SIGTERM; on Windows the console's Ctrl-C and Ctrl-Break) do not end it
// but set Requested()'s value, which the engine's run looks at between
// records. A second such request ends the program as it would have.
class StopRequests {
 public:
  StopRequests();
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // Not 0 once a stop was asked for.
  static const volatile int32_t* Requested();
};

}  // namespace zeb::cli
