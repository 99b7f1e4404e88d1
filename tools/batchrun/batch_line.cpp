/*
 * Turns one line of a batch-style script into a program's words and its redirections.
 * ExpandPercents substitutes %%, %errorlevel% and the first argument. ParseCommand walks the line
 * with its own quote state: it drops carets outside quotes, refuses | and &, and lifts out <, >
 * and >> redirections, whose targets TakeWord reads. The text left over goes to SplitArguments,
 * which applies backslash-and-quote splitting to every word after the first.
 */
#include "batch_line.h"

#include "ascii.h"

namespace zeb::batchrun {

using ascii::IsBlank;

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// A % that starts none of the known forms is copied unchanged. For example, with arguments {"\"a
// b\""}, "%~1" gives a b while "%1" keeps the quotes, and %ErrorLevel% matches ignoring case.
std::string ExpandPercents(std::string_view line, int errorLevel, const std::vector<std::string>& arguments) {
  constexpr std::string_view kErrorLevel = "%errorlevel%";
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    const std::string_view rest = line.substr(i);
    if (line[i] != '%') {
      out += line[i];
    } else if (rest.starts_with("%%")) {
      out += '%';
      ++i;
    } else if (rest.size() >= kErrorLevel.size() && ascii::SameIgnoringCase(rest.substr(0, kErrorLevel.size()), kErrorLevel)) {
      out += std::to_string(errorLevel);
      // Minus one, because the loop's ++i steps past the last character.
      i += kErrorLevel.size() - 1;
    } else if (rest.starts_with("%1") || rest.starts_with("%~1")) {
      const bool bare = rest[1] == '~';
      std::string argument = arguments.empty() ? std::string() : arguments[0];
      if (bare && argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
        argument = argument.substr(1, argument.size() - 2);
      out += argument;
      // Steps past "1" or "~1"; the loop's ++i covers the percent sign.
      i += bare ? 2 : 1;
    } else {
      out += '%';
    }
  }
  return out;
}

// Consumes s up to where the word ends, even when no word starts. It returns nullopt with error
// left empty if s is empty or begins with a blank, < or >. An empty pair of quotes still counts as
// a word, with empty text.
std::optional<Word> TakeWord(std::string_view& s, std::string& error) {
  Word w;
  bool started = false;
  bool inQuotes = false;
  size_t i = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (inQuotes) {
      if (c != '"') {
        w.text += c;
      } else if (i + 1 < s.size() && s[i + 1] == '"') {
        w.text += '"';
        ++i;
      } else {
        inQuotes = false;
      }
      continue;
    }
    // Stops before a blank or another redirection, so the caller goes on from there.
    if (IsBlank(c) || c == '<' || c == '>') break;
    if (c == '|' || c == '&') {
      error = std::string("\"") + c + "\" is not supported here";
      return std::nullopt;
    }
    started = true;
    if (c == '"') {
      inQuotes = true;
      w.quoted = true;
    } else if (c == '^' && i + 1 < s.size()) {
      w.text += s[++i];
    } else {
      w.text += c;
    }
  }
  s.remove_prefix(i);
  if (!started) return std::nullopt;
  return w;
}

// The first word, the program, counts no backslashes, so its backslashes are kept and every quote
// toggles.
std::vector<Word> SplitArguments(std::string_view line) {
  std::vector<Word> words;
  for (line = TrimLeft(line); !line.empty(); line = TrimLeft(line)) {
    Word w;
    bool inQuotes = false;
    const bool program = words.empty();
    size_t i = 0;
    while (i < line.size() && (inQuotes || !IsBlank(line[i]))) {
      size_t backslashes = 0;
      while (!program && i + backslashes < line.size() && line[i + backslashes] == '\\') ++backslashes;
      // Backslashes not followed by a quote are literal.
      if (backslashes > 0 && (i + backslashes == line.size() || line[i + backslashes] != '"')) {
        w.text.append(backslashes, '\\');
        i += backslashes;
        continue;
      }
      // Before a quote, half the backslashes are kept and an odd count makes the quote literal:
      // three backslashes and a quote give one backslash and a quote.
      w.text.append(backslashes / 2, '\\');
      i += backslashes;
      if (line[i] == '"' && backslashes % 2 == 0) {
        inQuotes = !inQuotes;
        w.quoted = true;
      } else {
        w.text += line[i];
      }
      ++i;
    }
    words.push_back(std::move(w));
    line.remove_prefix(i);
  }
  return words;
}

std::optional<Command> ParseCommand(std::string_view line, std::string& error) {
  Command cmd;
  std::string passed;  // what the interpreter hands the program
  bool inQuotes = false;
  while (!line.empty()) {
    const char c = line.front();
    // Quotes stay in the passed text, so SplitArguments sees them again.
    if (c == '"') {
      inQuotes = !inQuotes;
    } else if (!inQuotes && c == '^' && line.size() > 1) {
      passed += line[1];
      line.remove_prefix(2);
      continue;
    } else if (!inQuotes && (c == '|' || c == '&')) {
      error = std::string("\"") + c + "\" is not supported here";
      return std::nullopt;
    } else if (!inQuotes && (c == '<' || c == '>')) {
      Redirection r{c == '<' ? 0 : 1, false, {}};
      line.remove_prefix(1);
      if (r.fd == 1 && line.starts_with('>')) {
        r.append = true;
        line.remove_prefix(1);
      }
      line = TrimLeft(line);
      std::optional<Word> target = TakeWord(line, error);
      if (!target) {
        if (error.empty()) error = "a redirection names no file";
        return std::nullopt;
      }
      r.path = std::move(target->text);
      cmd.redirections.push_back(std::move(r));
      continue;
    }
    passed += c;
    line.remove_prefix(1);
  }
  cmd.words = SplitArguments(passed);
  if (cmd.words.empty()) {
    error = "the line names no program";
    return std::nullopt;
  }
  return cmd;
}

}  // namespace zeb::batchrun
