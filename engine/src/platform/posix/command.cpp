/*
 * Builds and runs the command lines that start the batch file. RunBatchFile tries up to three
 * launches in order: the COMSPEC interpreter, then the batch runner inside a terminal window, then
 * the runner alone. It stops at the first one that starts. The pure builders (InterpreterCommand,
 * TerminalCommand, RunnerCommand) only assemble words, and RunAndWait alone spawns a process. Each
 * attempt overwrites the shared BatchLaunch, so the result describes the last program tried.
 */
#include "platform/posix/command.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "batch.h"
#include "platform/platform.h"
#include "platform/posix/registry_file.h"
#include "zebconv_terms.h"

extern char** environ;

namespace zeb::platform {

std::vector<std::string> InterpreterCommand(const std::string& comspec, const std::string& batchPath, bool noWait) {
  std::vector<std::string> words = {comspec, "/V:OFF", "/c", "\"" + batchPath + "\""};
  if (noWait) words.emplace_back(kNoWaitArgument);
  return words;
}

std::vector<std::string> TerminalCommand(const char* terminalSetting, bool stdinIsTerminal,
                                         bool displayAvailable) {
  // No words means no window: the caller already has a terminal, or there is no display to open
  // one on.
  if (stdinIsTerminal || !displayAvailable) return {};
  // Only an unset variable falls back to xterm; a set but blank one splits into no words, so no
  // window opens.
  std::string setting = terminalSetting ? terminalSetting : "xterm";
  std::vector<std::string> words;
  size_t pos = 0;
  // Splits on runs of spaces and tabs, e.g. "konsole  --nofork" gives {"konsole", "--nofork"};
  // quoting is not understood.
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
                                       const std::string& batchPath, bool noWait) {
  std::vector<std::string> words = terminal;
  // The terminal gets "-e" so that it runs the runner; with no terminal, the runner is the program
  // itself.
  if (!words.empty()) words.push_back("-e");
  words.push_back(runnerPath);
  words.push_back(batchPath);
  if (noWait) words.emplace_back(kNoWaitArgument);
  return words;
}

namespace {

// Starts the command (searched in PATH when its first word has no "/") and
// waits for it; the launch records whether it started and how it ended.
bool RunAndWait(const std::vector<std::string>& words, BatchLaunch& launch) {
  if (words.empty()) return false;
  // Reset first, so a spawn that fails still names the program tried, with started false and no
  // status.
  launch = {words[0], false, std::nullopt};
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  launch.started = true;
  int status = 0;
  // Waits again when a signal interrupts waitpid, so the child is always waited for.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal leaves exitStatus empty.
  if (WIFEXITED(status)) launch.exitStatus = WEXITSTATUS(status);
  return true;
}

bool IsSet(const char* value) { return value && *value; }

}  // namespace

std::string MachineRegistryName() { return "in " + RegistryFileName(); }

bool ProgramExists(const std::string& path) {
  // As the batch runner runs it: "\" as "/", and "...\perl.exe" as
  // ".../perl" when there is no such file.
  std::string mapped = path;
  for (char& c : mapped)
    if (c == '\\') c = '/';
  // For example, "C:\perl\bin\perl.exe" becomes "C:/perl/bin/perl.exe", and then
  // "C:/perl/bin/perl" is tried.
  if (access(mapped.c_str(), X_OK) == 0 && IsRegularFile(mapped)) return true;
  constexpr std::string_view kExe = ".exe";
  if (!mapped.ends_with(kExe)) return false;
  mapped.resize(mapped.size() - kExe.size());
  return access(mapped.c_str(), X_OK) == 0 && IsRegularFile(mapped);
}

bool UnattendedRun() {
  const char* value = std::getenv(kNoWaitVariable);
  // Only the exact value "1" counts; "yes" or "0" do not.
  return value && std::string_view(value) == "1";
}

BatchLaunch RunBatchFile(const std::string& batchPath, const std::string& engineDirectory, bool noWait) {
  BatchLaunch launch;
  const char* comspec = std::getenv("COMSPEC");
  if (IsSet(comspec) && RunAndWait(InterpreterCommand(comspec, batchPath, noWait), launch)) return launch;

  const std::string runner = engineDirectory + kBatchRunnerName;
  // Nobody would read a window of an unattended run, nor answer its pause.
  std::vector<std::string> terminal =
      noWait ? std::vector<std::string>()
             : TerminalCommand(std::getenv("ZEBRINET_TERMINAL"), isatty(STDIN_FILENO) == 1,
                               IsSet(std::getenv("DISPLAY")));
  if (!terminal.empty() && RunAndWait(RunnerCommand(terminal, runner, batchPath, noWait), launch)) return launch;
  // This is the last resort, and its launch is returned whether or not it started.
  RunAndWait(RunnerCommand({}, runner, batchPath, noWait), launch);
  return launch;
}

}  // namespace zeb::platform
