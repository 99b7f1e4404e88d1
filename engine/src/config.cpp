#include "config.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "state.h"
#include "numbers.h"
#include "textfile.h"

namespace zeb {

namespace {

// The text a key letter sets; null for S (a number), for L (a log file name,
// which plays no part: the run's log is the one Convert is given) and for
// no key.
std::optional<std::string>* TextOfKey(char key) {
  ConfigTexts& config = engine().config;
  switch (key) {
    case 'I': return &config.preceding;
    case 'D': return &config.override;
    case 'B': return &config.biblioList;
    case 'H': return &config.holdingsList;
    case 'F': return &config.marcTypeText;
    case 'C': return &config.charsetText;
    default: return nullptr;
  }
}

// A setting is a key letter in the first column, a colon, and a value that
// runs to the end of the line, unchanged. An empty value sets nothing. The
// first value of a text key counts; every S and R line counts, so the last
// one wins.
void ApplyConfigLine(std::string_view line) {
  if (line.size() < 2 || line[1] != ':') return;
  const char key = line[0];
  const std::string_view value = line.substr(2);
  if (value.empty()) return;
  if (key == 'S') {
    engine().config.holdingsLink = NumberFromChars(value.data(), static_cast<int>(value.size()));
    return;
  }
  if (key == 'R') {
    engine().config.recover = NumberFromChars(value.data(), static_cast<int>(value.size())) != 0;
    return;
  }
  std::optional<std::string>* text = TextOfKey(key);
  if (text && !*text) text->emplace(value);
}

}  // namespace

size_t NextConfigLine(std::string& line, size_t capacity, const std::string& text, size_t& pos) {
  line.clear();
  const size_t start = pos;
  while (pos < text.size() && line.size() < capacity) {
    const char c = text[pos++];
    if (c == '\n') break;
    line.push_back(c);
  }
  return pos - start;
}

void ClearConfigTexts() { engine().config = {}; }

void ReadConfigFile(const std::string& path) {
  TextFile* file = nullptr;
  if (OpenTextFile(path.c_str(), 0, &file) != 0) return;
  std::string text(kConfigTextChars, '\0');
  text.resize(static_cast<size_t>(ReadUpTo(file, static_cast<int32_t>(kConfigTextChars), text.data())));
  CloseFile(file);
  // The engine's texts cannot hold a NUL: the text ends at the first one.
  text.resize(std::min(text.size(), text.find('\0')));
  std::string line;
  line.reserve(kConfigLineChars);
  for (size_t pos = 0; NextConfigLine(line, kConfigLineChars, text, pos) > 0;) ApplyConfigLine(line);
}

}  // namespace zeb
