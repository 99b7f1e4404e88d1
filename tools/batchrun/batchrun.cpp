// batchrun: runs the engine's hdm.bat on a system without the Windows command
// interpreter. Installed beside the engine library, which starts it as
//   batchrun <file> [argument]   or, in the interpreter's own form,
//   batchrun [/V:OFF] /c "<file>" [argument]
//
// It understands exactly what hdm.bat holds, with the interpreter's rules:
// - "%%" stands for "%", "%errorlevel%" for the error level, "%1" and "%~1"
//   for the batch file's argument (a lone "%" stays as it is); blank lines
//   are skipped;
// - a line starting with "@" is not echoed; "@echo off" / "echo off" stops
//   the echo of command lines, which are shown, until then, after an empty
//   line and the current directory as a prompt;
// - "echo <text>", "echo.", "rem", "setlocal" (which changes nothing here),
//   and "pause", which waits for a key only when standard input is a
//   terminal; in an echo text "^" takes the next character as it is, and ">"
//   or ">>" outside quotes sends it to a file;
// - ":label" lines, "goto label", "exit /b <status>", "del <file>", and
//   "if [not] exist <file> <line>", "if [not] errorlevel <n> <line>" and
//   "if [not] <word>==<word> <line>" (the words compared as written);
// - the error level: the exit status of the last program run as a signed
//   number, as Windows has it, where a program killed by a signal (as one
//   that crashed) counts as the negative signal number; 9009 for one that
//   could not be started, 1 for a line that could not be run (a redirection
//   that failed, a file that could not be deleted);
// - every other line is a command, read as batch_line.h tells (the
//   interpreter's reading, then the program's C runtime's splitting); a line
//   with "|" or "&" outside quotes is refused and skipped.
// The Windows paths that the engine's lines are built of are mapped to this
// system: every backslash in a path becomes "/", and a program "...\perl.exe"
// that does not exist is run as ".../perl". The texts of the options -b and
// -d, and of -i for hdm.pl (for other scripts -i names their input file),
// are handed over exactly as written. A failing line does not stop the file
// by itself. batchrun ends with the status of "exit /b", else 0.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "ascii.h"
#include "batch_line.h"
extern char** environ;

namespace {

using zeb::ascii::IsBlank;
using zeb::ascii::SameIgnoringCase;
using zeb::batchrun::Command;
using zeb::batchrun::ExpandPercents;
using zeb::batchrun::ParseCommand;
using zeb::batchrun::Redirection;
using zeb::batchrun::TakeWord;
using zeb::batchrun::TrimLeft;
using zeb::batchrun::Word;

std::string MapPath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string MapProgram(const std::string& word) {
  std::string path = MapPath(word);
  constexpr std::string_view kExe = ".exe";
  if (path.size() > kExe.size() && SameIgnoringCase(std::string_view(path).substr(path.size() - kExe.size()), kExe)) {
    bool named = path.find('/') != std::string::npos;
    if (!named || access(path.c_str(), X_OK) != 0) path.resize(path.size() - kExe.size());
  }
  return path;
}

std::string BaseName(const std::string& path) {
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The program's arguments as this system wants them: paths mapped, texts kept.
std::vector<std::string> MapArguments(const std::vector<Word>& words) {
  std::vector<std::string> args;
  args.push_back(MapProgram(words[0].text));
  bool textNext = false;
  std::string script;  // the first argument that is not a switch
  for (size_t i = 1; i < words.size(); ++i) {
    const Word& w = words[i];
    if (textNext) {
      args.push_back(w.text);
      textNext = false;
      continue;
    }
    args.push_back(MapPath(w.text));
    if (script.empty()) {
      if (!w.text.starts_with('-')) script = BaseName(args.back());
      continue;
    }
    textNext = !w.quoted && (w.text == "-b" || w.text == "-d" || (w.text == "-i" && script == "hdm.pl"));
  }
  return args;
}

class Runner {
 public:
  Runner(std::vector<std::string> lines, std::vector<std::string> arguments)
      : lines_(std::move(lines)), arguments_(std::move(arguments)) {}
  // Runs the lines from the first; answers the exit status.
  int Run();

 private:
  void RunLine(std::string_view rawLine);
  void RunStatement(std::string_view line);
  void Echo(std::string_view line);
  void EchoText(std::string_view text);
  void RunIf(std::string_view rest);
  void Goto(std::string_view label);
  void RunCommand(std::string_view line);
  static void Pause();

  std::vector<std::string> lines_;
  std::vector<std::string> arguments_;
  size_t next_ = 0;
  bool echo_ = true;
  int errorLevel_ = 0;
  std::optional<int> exit_;
};

int Runner::Run() {
  while (next_ < lines_.size() && !exit_) RunLine(lines_[next_++]);
  return exit_.value_or(0);
}

void Runner::Echo(std::string_view line) {
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  std::cout << "\n" << cwd << ">" << line << "\n";
}

void Runner::Pause() {
  std::cout << "Press any key to continue . . . " << std::flush;
  if (isatty(STDIN_FILENO) == 1) {
    termios saved{};
    bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (raw) {
      termios t = saved;
      t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
      tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    char key = 0;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
  std::cout << "\n" << std::flush;
}

void Runner::RunLine(std::string_view rawLine) {
  if (rawLine.ends_with('\r')) rawLine.remove_suffix(1);
  std::string expanded = ExpandPercents(rawLine, errorLevel_, arguments_);
  std::string_view line = TrimLeft(expanded);
  if (line.starts_with(':')) return;  // a label
  bool quiet = false;
  while (line.starts_with('@')) {
    quiet = true;
    line = TrimLeft(line.substr(1));
  }
  if (line.empty()) return;
  if (echo_ && !quiet) Echo(line);
  RunStatement(line);
  std::cout << std::flush;
}

// The first word of a line (up to a blank, or "." for "echo."), and the rest.
std::pair<std::string_view, std::string_view> SplitVerb(std::string_view line) {
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != '.') ++end;
  return {line.substr(0, end), line.substr(end)};
}

void Runner::RunStatement(std::string_view line) {
  const auto [verb, rest] = SplitVerb(line);
  const std::string_view arg = TrimLeft(rest);
  if (SameIgnoringCase(verb, "echo")) {
    if (rest.starts_with('.')) {
      EchoText(rest.substr(1));
    } else if (SameIgnoringCase(arg, "off") || SameIgnoringCase(arg, "on")) {
      echo_ = SameIgnoringCase(arg, "on");
    } else if (arg.empty()) {
      std::cout << (echo_ ? "ECHO is on.\n" : "ECHO is off.\n");
    } else {
      EchoText(rest.substr(1));
    }
  } else if (SameIgnoringCase(verb, "pause") && arg.empty()) {
    Pause();
  } else if (SameIgnoringCase(verb, "setlocal")) {
    // Neither delayed expansion nor variables of its own are known here.
  } else if (SameIgnoringCase(verb, "if")) {
    RunIf(arg);
  } else if (SameIgnoringCase(verb, "goto")) {
    Goto(arg);
  } else if (SameIgnoringCase(verb, "exit")) {
    const auto [option, status] = SplitVerb(arg);
    if (SameIgnoringCase(option, "/b")) {
      const std::string number(TrimLeft(status));
      exit_ = number.empty() ? errorLevel_ : std::atoi(number.c_str());
    } else {
      exit_ = errorLevel_;
    }
  } else if (SameIgnoringCase(verb, "del")) {
    std::string error;
    std::string_view names = arg;
    std::optional<Word> name = TakeWord(names, error);
    if (!name || std::remove(MapPath(name->text).c_str()) != 0) {
      std::cerr << "batchrun: cannot delete " << arg << "\n";
      errorLevel_ = 1;
    }
  } else if (!SameIgnoringCase(verb, "rem")) {
    RunCommand(line);
  }
}

void Runner::EchoText(std::string_view text) {
  std::string shown;
  bool inQuotes = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') inQuotes = !inQuotes;
    if (!inQuotes && c == '^' && i + 1 < text.size()) {
      shown += text[++i];
    } else if (!inQuotes && c == '>') {
      const bool append = i + 1 < text.size() && text[i + 1] == '>';
      std::string_view rest = TrimLeft(text.substr(i + (append ? 2 : 1)));
      std::string error;
      std::optional<Word> target = TakeWord(rest, error);
      std::ofstream out;
      if (target) out.open(MapPath(target->text), append ? std::ios::app | std::ios::binary : std::ios::binary);
      if (!out) {
        std::cerr << "batchrun: cannot write " << (target ? target->text : std::string()) << "\n";
        errorLevel_ = 1;
        return;
      }
      out << shown << "\r\n";
      return;
    } else {
      shown += c;
    }
  }
  std::cout << shown << "\n";
}

void Runner::RunIf(std::string_view rest) {
  std::string_view condition = rest;
  auto [word, after] = SplitVerb(condition);
  const bool negate = SameIgnoringCase(word, "not");
  if (negate) {
    condition = TrimLeft(after);
    std::tie(word, after) = SplitVerb(condition);
  }
  after = TrimLeft(after);
  bool holds = false;
  std::string error;
  const size_t blank = condition.find_first_of(" \t");
  const std::string_view first = condition.substr(0, blank);
  if (SameIgnoringCase(word, "exist")) {
    std::optional<Word> name = TakeWord(after, error);
    std::error_code ec;
    holds = name && std::filesystem::exists(MapPath(name->text), ec);
  } else if (SameIgnoringCase(word, "errorlevel")) {
    const auto [number, command] = SplitVerb(after);
    holds = errorLevel_ >= std::atoi(std::string(number).c_str());
    after = command;
  } else if (const size_t equals = first.find("=="); equals != std::string_view::npos) {
    // Both sides compared as written, quotes included.
    holds = first.substr(0, equals) == first.substr(equals + 2);
    after = blank == std::string_view::npos ? std::string_view() : condition.substr(blank);
  } else {
    std::cerr << "batchrun: \"if " << rest << "\" is not supported here\n";
    errorLevel_ = 1;
    return;
  }
  if (holds != negate) RunStatement(TrimLeft(after));
}

void Runner::Goto(std::string_view label) {
  label = label.substr(0, label.find_first_of(" \t"));
  if (label.starts_with(':')) label.remove_prefix(1);
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view line = TrimLeft(lines_[i]);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(':') && SameIgnoringCase(line.substr(1, line.find_first_of(" \t") - 1), label)) {
      next_ = i + 1;
      return;
    }
  }
  std::cerr << "batchrun: no label " << label << "\n";
  exit_ = 1;
}

void Runner::RunCommand(std::string_view line) {
  std::string error;
  std::optional<Command> cmd = ParseCommand(line, error);
  if (!cmd) {
    std::cerr << "batchrun: " << error << ": " << line << "\n";
    errorLevel_ = 1;
    return;
  }
  std::vector<int> fds;
  auto closeAll = [&fds] {
    for (int fd : fds) close(fd);
  };
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  bool ok = true;
  for (const Redirection& r : cmd->redirections) {
    std::string path = MapPath(r.path);
    int flags = r.fd == 0 ? O_RDONLY : (O_WRONLY | O_CREAT | (r.append ? O_APPEND : O_TRUNC));
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
      std::cerr << "batchrun: " << path << ": " << std::strerror(errno) << "\n";
      errorLevel_ = 1;
      ok = false;
      break;
    }
    fds.push_back(fd);
    posix_spawn_file_actions_adddup2(&actions, fd, r.fd);
  }
  if (ok) {
    std::vector<std::string> args = MapArguments(cmd->words);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::cout << std::flush;
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    closeAll();
    fds.clear();
    if (rc != 0) {
      std::cerr << "batchrun: " << args[0] << ": " << std::strerror(rc) << "\n";
      errorLevel_ = 9009;  // as the interpreter has it for a program it cannot find
    } else {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      // Signed, as on Windows, where a crash ends a program with a negative status.
      errorLevel_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
  }
  closeAll();
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (!words.empty() && SameIgnoringCase(words[0], "/V:OFF")) words.erase(words.begin());
  std::string path;
  if (!words.empty() && SameIgnoringCase(words[0], "/c")) {
    words.erase(words.begin());
    if (!words.empty()) {
      path = words[0];
      if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    }
  } else if (!words.empty()) {
    path = words[0];
  }
  if (path.empty() || words.size() > 2) {
    std::cerr << "usage: batchrun <batch file> [argument]  |  batchrun [/V:OFF] /c \"<batch file>\" [argument]\n";
    return 2;
  }
  std::vector<std::string> arguments(words.begin() + 1, words.end());
  std::ifstream in(path, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.is_open() || in.bad()) {
    std::cerr << "batchrun: cannot read " << path << "\n";
    return 1;
  }
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    lines.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return Runner(std::move(lines), std::move(arguments)).Run();
}
