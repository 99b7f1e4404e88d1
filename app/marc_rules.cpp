#include "marc_rules.h"

#include "engine_text.h"
#include "generate_rules.h"

namespace zeb::app {

wxString FromEngineText(std::string_view bytes) {
  return wxString::FromUTF8(rules::EngineTextToUtf8(bytes));
}

wxString LogDisplayText(std::string_view message, bool afterCarriageReturn) {
  std::string lines;
  lines.reserve(message.size());
  for (size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    if (c == '\n' && ((i == 0 && afterCarriageReturn) || (i > 0 && message[i - 1] == '\r'))) continue;
    lines += c == '\r' ? '\n' : c;
  }
  return FromEngineText(lines);
}

std::string FileSystemName(const wxString& path) {
  const wxCharBuffer name = path.fn_str();
  if (path.empty() || (name.data() && *name.data())) return name.data() ? name.data() : "";
  return path.utf8_string();
}

bool FileStatusReadable(const wxString& path) {
  return rules::FileStatusReadable(FileSystemName(path));
}

}  // namespace zeb::app
