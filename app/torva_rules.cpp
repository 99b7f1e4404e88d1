/*
 * Window-free helpers for the holdings generation page. The fix-up list is one semicolon-joined
 * string: it grows at its end, and its last piece seeds a file dialog. A path is split into folder
 * and name for a dialog. An engine text is sent back in the encoding it was read in. Refusals and
 * engine results are mapped to string resource ids.
 */
#include "torva_rules.h"

#include <wx/filename.h>

#include "engine_text.h"
#include "resource.h"

namespace zeb::app {

wxString AppendFixup(const wxString& list, const wxString& path) {
  // An empty list takes the path alone, so it never starts with a semicolon: "a.txt" and then
  // "b.txt" gives "a.txt;b.txt".
  return list.empty() ? path : list + ";" + path;
}

// AfterLast answers the whole string when it holds no semicolon, so a one-entry list is its own
// last piece.
wxString LastFixup(const wxString& list) { return list.AfterLast(';'); }

DialogStart SplitForDialog(const wxString& current) {
  const wxFileName name(current);
  return {name.GetPath(wxPATH_GET_VOLUME), name.GetFullName()};
}

wxString FolderOf(const wxString& programPath) {
  return wxFileName(programPath).GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}

TextEncoding EngineTextEncoding(std::string_view bytes) {
  // As FromEngineText reads them.
  return rules::IsUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Latin1;
}

std::string ToEngineText(const wxString& text, TextEncoding encoding) {
  if (encoding == TextEncoding::Latin1) {
    std::string bytes;
    bytes.reserve(text.length());
    for (wxUniChar c : text) {
      // One character above 0xFF drops the byte-per-character form, and the whole text goes as
      // UTF-8.
      if (c.GetValue() > 0xFF) return text.utf8_string();
      bytes += static_cast<char>(c.GetValue());
    }
    return bytes;
  }
  return text.utf8_string();
}

int RefusalMessageId(rules::Refusal refusal) {
  switch (refusal) {
    case rules::Refusal::None:
      return 0;
    case rules::Refusal::Delimiter:
      return IDS_BAD_DELIMITER;
    case rules::Refusal::Input:
      return IDS_NEED_INPUT;
    case rules::Refusal::Fixup:
      return IDS_NO_FIXUP_FILE;
  }
  return 0;
}

int ResultMessageId(int32_t result) {
  switch (rules::ClassifyGenerateResult(result)) {
    case rules::GenerateResult::Done:
      return 0;
    case rules::GenerateResult::NoPerl:
      return IDS_NO_PERL;
    case rules::GenerateResult::NoBatchFile:
      return IDS_NO_BATCH_FILE;
    case rules::GenerateResult::StepFailed:
      return IDS_LOAD_STOPPED;
    case rules::GenerateResult::TextRefused:
      return IDS_TEXT_REFUSED;
    case rules::GenerateResult::Other:
      break;
  }
  // Any other result is passed through as the message id itself.
  return result;
}

}  // namespace zeb::app
