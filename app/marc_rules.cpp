#include "marc_rules.h"

#include <wx/filename.h>

#include "engine_text.h"
#include "generate_rules.h"
#include "zebconv_terms.h"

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
#ifdef __WXMSW__
  // The engine's Windows build takes every name as UTF-8.
  return path.utf8_string();
#else
  const wxCharBuffer name = path.fn_str();
  if (path.empty() || (name.data() && *name.data())) return name.data() ? name.data() : "";
  return path.utf8_string();
#endif
}

bool FileStatusReadable(const wxString& path) {
#ifdef __WXMSW__
  // The C library's narrow calls would take the UTF-8 name as ANSI.
  return !path.empty() && wxFileName::Exists(path, wxFILE_EXISTS_ANY);
#else
  return rules::FileStatusReadable(FileSystemName(path));
#endif
}

bool RunRefused(std::string_view messages) {
  for (const char* format : {msg::kOutputIsInput, msg::kLogIsInput, msg::kLogIsOutput}) {
    // The refusals carry error number 1 and the line end. (Built piece by
    // piece: replace() here draws a false -Wrestrict warning from GCC 12.)
    const std::string_view pattern = format;
    const size_t number = pattern.find("%d");
    const size_t end = pattern.find("%s");
    std::string text(pattern.substr(0, number));
    text += '1';
    text += pattern.substr(number + 2, end - number - 2);
    text += kLineEnd;
    if (messages.find(text) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace zeb::app
