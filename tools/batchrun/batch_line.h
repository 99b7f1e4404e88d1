// How the batch runner reads one command line of a batch file, by the
// command interpreter's rules: "%%" stands for "%"; words are separated by
// blanks, double quotes group, "" inside quotes stands for one quote, "^"
// outside quotes takes the next character as it is; "<", ">" and ">>"
// outside quotes redirect; "|" and "&" outside quotes are refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeb::batchrun {

struct Word {
  std::string text;
  bool quoted = false;  // some part of it stood between quotes
  bool operator==(const Word&) const = default;
};

struct Redirection {
  int fd;  // 0 or 1
  bool append;
  std::string path;
  bool operator==(const Redirection&) const = default;
};

struct Command {
  std::vector<Word> words;
  std::vector<Redirection> redirections;
};

std::string_view TrimLeft(std::string_view s);

// The line with each "%%" made "%"; a lone "%" stays as it is.
std::string ExpandPercents(std::string_view line);

// One word from the start of s (quotes and carets resolved), leaving s
// after it; none when s holds no word before a blank, a redirection or its
// end, or (with the reason in `error`) at a "|" or "&" outside quotes.
std::optional<Word> TakeWord(std::string_view& s, std::string& error);

// The words and redirections of a line whose percents are expanded; none,
// with the reason in `error`, when it holds no program, a redirection
// without a file, or a "|" or "&" outside quotes.
std::optional<Command> ParseCommand(std::string_view line, std::string& error);

}  // namespace zeb::batchrun
