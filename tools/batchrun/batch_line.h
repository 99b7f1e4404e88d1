// How the batch runner reads one command line of a batch file, in two
// readings as on Windows. First the command interpreter's: "%%" stands for
// "%", "%errorlevel%" for the error level and "%1" / "%~1" for the batch
// file's first argument (as given / without its quotes); every double quote
// turns its quoting on or off; outside its quotes "^" takes the next
// character as it is (a quote too, which then turns nothing), "<", ">" and
// ">>" redirect, and "|" and "&" are refused. What is left is the command
// line the program receives, which the program's C runtime splits into
// words: blanks outside quotes separate them; 2n backslashes before a quote
// stand for n and the quote turns quoting on or off, 2n+1 stand for n and a
// quote that is part of the word; other backslashes stand for themselves.
// The program's own name, the first word, is read with quotes alone.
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

// The line with each "%%" made "%", "%errorlevel%" the error level, and
// "%1" and "%~1" the first of the batch file's arguments; any other "%"
// stays as it is.
std::string ExpandPercents(std::string_view line, int errorLevel = 0, const std::vector<std::string>& arguments = {});

// One word of the interpreter's own statements (a file to test, delete or
// redirect to) from the start of s, leaving s after it: quotes group, and
// "^" outside them takes the next character. None when s holds no word
// before a blank, a redirection or its end, or (with the reason in `error`)
// at a "|" or "&" outside quotes.
std::optional<Word> TakeWord(std::string_view& s, std::string& error);

// A program's command line split into words by its C runtime's rules.
std::vector<Word> SplitArguments(std::string_view commandLine);

// The words and redirections of a line whose percents are expanded; none,
// with the reason in `error`, when it holds no program, a redirection
// without a file, or a "|" or "&" outside quotes.
std::optional<Command> ParseCommand(std::string_view line, std::string& error);

}  // namespace zeb::batchrun
