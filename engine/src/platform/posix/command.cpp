#include "platform/posix/command.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/platform.h"

extern char** environ;

namespace zeb::platform {

std::vector<std::string> InterpreterCommand(const std::string& comspec, const std::string& batchPath) {
  return {comspec, "/c", "\"" + batchPath + "\""};
}

std::vector<std::string> TerminalCommand(const char* terminalSetting, bool stdinIsTerminal,
                                         bool displayAvailable) {
  if (stdinIsTerminal || !displayAvailable) return {};
  std::string setting = terminalSetting ? terminalSetting : "xterm";
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < setting.size()) {
    size_t start = setting.find_first_not_of(" \t", pos);
    if (start == std::string::npos) break;
    size_t end = setting.find_first_of(" \t", start);
    if (end == std::string::npos) end = setting.size();
    words.push_back(setting.substr(start, end - start));
    pos = end;
  }
  return words;
}

std::vector<std::string> RunnerCommand(const std::vector<std::string>& terminal, const std::string& runnerPath,
                                       const std::string& batchPath) {
  std::vector<std::string> words = terminal;
  if (!words.empty()) words.push_back("-e");
  words.push_back(runnerPath);
  words.push_back(batchPath);
  return words;
}

namespace {

// Starts the command (searched in PATH when its first word has no "/") and
// waits for it. False when it could not be started at all.
bool RunAndWait(const std::vector<std::string>& words) {
  if (words.empty()) return false;
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

bool IsSet(const char* value) { return value && *value; }

}  // namespace

bool RunBatchFile(const std::string& batchPath, const std::string& engineDirectory) {
  const char* comspec = std::getenv("COMSPEC");
  if (IsSet(comspec) && RunAndWait(InterpreterCommand(comspec, batchPath))) return true;

  const std::string runner = engineDirectory + kBatchRunnerName;
  std::vector<std::string> terminal =
      TerminalCommand(std::getenv("ZEBRINET_TERMINAL"), isatty(STDIN_FILENO) == 1, IsSet(std::getenv("DISPLAY")));
  if (!terminal.empty() && RunAndWait(RunnerCommand(terminal, runner, batchPath))) return true;
  return RunAndWait(RunnerCommand({}, runner, batchPath));
}

}  // namespace zeb::platform
