#include "batch_line.h"

#include "ascii.h"

namespace zeb::batchrun {

using ascii::IsBlank;

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string ExpandPercents(std::string_view line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    out += line[i];
    if (line[i] == '%' && i + 1 < line.size() && line[i + 1] == '%') ++i;
  }
  return out;
}

// Reads one word from the start of s, leaving s after it. Nothing when s
// holds no word before a blank, a redirection or its end.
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

std::optional<Command> ParseCommand(std::string_view line, std::string& error) {
  Command cmd;
  for (line = TrimLeft(line); !line.empty(); line = TrimLeft(line)) {
    if (line.front() == '<' || line.front() == '>') {
      Redirection r{line.front() == '<' ? 0 : 1, false, {}};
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
    std::optional<Word> w = TakeWord(line, error);
    if (!w) return std::nullopt;
    cmd.words.push_back(std::move(*w));
  }
  if (cmd.words.empty()) {
    error = "the line names no program";
    return std::nullopt;
  }
  return cmd;
}

}  // namespace zeb::batchrun
