/*
 * Runs the program copy as a child process under POSIX. The parent builds argv before fork. The
 * child points standard input at the null device and output and error at files in the scratch
 * folder, enters the work folder, adjusts its environment and execs. The parent then waits and
 * reads the status and both files back.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "cli_run.h"

CliResult ProgramCopy::Run(const std::vector<std::string>& arguments, const Environment& environment) const {
  const std::string program = dir() + kProgramName;
  const std::string outFile = m_folder.dir() + "stdout";
  const std::string errFile = m_folder.dir() + "stderr";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Only calls that are safe after fork from here on, then exec.
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Failing to open, redirect or change folder ends the child with status 127, which is what the
    // caller then sees.
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(work().c_str()) != 0)
      ::_exit(127);
    ::unsetenv("COMSPEC");
    ::setenv("ZEBRINET_TERMINAL", "", 1);
    for (const auto& [name, value] : environment) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  // Repeats until waitpid succeeds, so a wait cut short by a signal is retried.
  while (::waitpid(child, &status, 0) < 0) {
  }
  CliResult result;
  // For example, a child killed by SIGKILL (9) reports 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadBytes(outFile);
  result.err = ReadBytes(errFile);
  return result;
}
