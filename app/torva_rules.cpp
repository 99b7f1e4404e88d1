#include "torva_rules.h"

#include <wx/filename.h>

#include <algorithm>

#include "marc_rules.h"
#include "resource.h"

namespace zeb::app {

bool DelimiterAccepted(const wxString& delimiter) {
  if (delimiter.length() <= 1) return true;
  return delimiter.length() == 2 && delimiter[0] == '\\';
}

std::vector<wxString> SplitFixupList(const wxString& list) {
  std::vector<wxString> pieces;
  size_t start = 0;
  for (size_t end; (end = list.find(';', start)) != wxString::npos; start = end + 1)
    pieces.push_back(list.substr(start, end - start));
  pieces.push_back(list.substr(start));
  return pieces;
}

bool FixupFilesExist(const wxString& list, const FileExists& exists) {
  if (list.empty()) return true;
  const std::vector<wxString> pieces = SplitFixupList(list);
  return std::all_of(pieces.begin(), pieces.end(),
                     [&exists](const wxString& name) { return !name.empty() && exists(name); });
}

wxString AppendFixup(const wxString& list, const wxString& path) {
  return list.empty() ? path : list + ";" + path;
}

wxString LastFixup(const wxString& list) { return list.AfterLast(';'); }

DialogStart SplitForDialog(const wxString& current) {
  const wxFileName name(current);
  return {name.GetPath(wxPATH_GET_VOLUME), name.GetFullName()};
}

wxString FolderOf(const wxString& programPath) {
  return wxFileName(programPath).GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}

int FirstRefusal(const TorvaEntries& entries, const FileExists& exists) {
  if (!DelimiterAccepted(entries.delimiter)) return IDS_BAD_DELIMITER;
  if (entries.input.empty() || !exists(entries.input)) return IDS_NEED_INPUT;
  if (!FixupFilesExist(entries.fixups, exists)) return IDS_NO_FIXUP_FILE;
  return 0;
}

TextEncoding EngineTextEncoding(std::string_view bytes) {
  // As FromEngineText reads them.
  return bytes.empty() || !wxString::FromUTF8(bytes.data(), bytes.size()).empty() ? TextEncoding::Utf8
                                                                                   : TextEncoding::Latin1;
}

std::string ToEngineText(const wxString& text, TextEncoding encoding) {
  if (encoding == TextEncoding::Latin1) {
    std::string bytes;
    bytes.reserve(text.length());
    for (wxUniChar c : text) {
      if (c.GetValue() > 0xFF) return text.utf8_string();
      bytes += static_cast<char>(c.GetValue());
    }
    return bytes;
  }
  return text.utf8_string();
}

TorvaArguments BuildArguments(const TorvaEntries& entries, TextEncoding defaultMessageEncoding,
                              TextEncoding precedingEncoding) {
  TorvaArguments arguments;
  arguments.input = FileSystemName(entries.input);
  arguments.outputDirectory = FileSystemName(entries.outputDirectory);
  arguments.fixups = FileSystemName(entries.fixups);
  if (entries.useFilter) arguments.filter = FileSystemName(entries.filterName);
  arguments.defaultMessage = ToEngineText(entries.defaultMessage, defaultMessageEncoding);
  arguments.precedingText = ToEngineText(entries.precedingText, precedingEncoding);
  if (!entries.delimiter.empty()) arguments.delimiter = entries.delimiter.utf8_string();
  return arguments;
}

int ResultMessageId(int32_t result) {
  if (result == 0) return 0;
  return result == IDS_ERROR ? IDS_NO_PERL : result;
}

}  // namespace zeb::app
