#include "marc_rules.h"

#include <sys/stat.h>

namespace zeb::app {

std::string_view FormatEntryName(const FormatEntry& row) {
  const std::string_view field(row.name, sizeof row.name);
  return field.substr(0, field.find('\0'));
}

wxString FromEngineText(std::string_view bytes) {
  wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
  if (text.empty() && !bytes.empty()) text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
  return text;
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
  if (path.empty()) return false;
  struct stat status {};
  return ::stat(FileSystemName(path).c_str(), &status) == 0;
}

}  // namespace zeb::app
