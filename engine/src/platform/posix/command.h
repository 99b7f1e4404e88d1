// How hdm.bat is run on this platform, as pure decisions that tests can
// check without starting anything.
//
// COMSPEC, when set and not empty, names the command interpreter; it is
// started as on Windows, with "/c" and the quoted path of the batch file.
// Otherwise, or when it can't be started, the batch runner installed beside
// the library (kBatchRunnerName) runs the file. When the calling process has
// no terminal (standard input is not one) and a display is available, the
// runner is started inside a terminal emulator window so that its output and
// its final pause can be seen: the command in ZEBRINET_TERMINAL (words
// separated by blanks; empty for no window), else "xterm". A terminal that
// can't be started leaves the runner to run without one. An unattended run
// (noWait) opens no window.
#pragma once

#include <string>
#include <vector>

namespace zeb::platform {

inline constexpr const char* kBatchRunnerName = "batchrun";

// The interpreter's command line: comspec /V:OFF /c "batchPath", and the
// batch file's argument that leaves out its pause when noWait.
std::vector<std::string> InterpreterCommand(const std::string& comspec, const std::string& batchPath, bool noWait);

// The words of the terminal command, or none when the runner should run
// without a window. terminalSetting is ZEBRINET_TERMINAL (null when unset).
std::vector<std::string> TerminalCommand(const char* terminalSetting, bool stdinIsTerminal,
                                         bool displayAvailable);

// The runner's command line, inside the terminal when one is given.
std::vector<std::string> RunnerCommand(const std::vector<std::string>& terminal, const std::string& runnerPath,
                                       const std::string& batchPath, bool noWait);

}  // namespace zeb::platform
