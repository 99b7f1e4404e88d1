/*
 * Puts ZEB's questions to the user through real toolkit message boxes and file dialogs. Callers
 * reach these through CurrentPrompts, which a test can redirect with SetPrompts. The helpers build
 * requests from ZEB's strings and re-ask until a readable file is chosen.
 */
#include "prompts.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "marc_rules.h"
#include "string_table.h"

namespace zeb::app {

namespace {

// Each part of a filter had room for 49 characters; longer texts are cut
// the same way here so that every platform shows the same filter.
constexpr size_t kFilterPartLimit = 49;

class DialogPrompts final : public Prompts {
 public:
  int ShowMessage(wxWindow* owner, const wxString& text, const wxString& caption, long style) override {
    return wxMessageBox(text, caption, style, owner);
  }

  std::optional<wxString> ChooseFile(wxWindow* owner, const FileRequest& request) override {
    // A save dialog confirms before it overwrites a file, and an open dialog refuses names that do
    // not exist.
    const long style = request.save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    wxFileDialog dialog(owner, request.title, request.initialDirectory, request.initialFile,
                        BuildFileFilter(request.filterName, request.pattern), style);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetPath();
  }
};

DialogPrompts& RealPrompts() {
  static DialogPrompts prompts;
  return prompts;
}

Prompts* g_prompts = nullptr;

}  // namespace

// With nothing installed, the real prompts are a static created on first use.
Prompts& CurrentPrompts() { return g_prompts ? *g_prompts : RealPrompts(); }

Prompts* SetPrompts(Prompts* prompts) {
  // The previous pointer is returned so that a test can restore it when it ends.
  Prompts* previous = g_prompts;
  g_prompts = prompts;
  return previous;
}

FileRequest ZebFileRequest(int patternId, int filterNameId, int titleId, bool save) {
  FileRequest request;
  request.title = LoadZebString(titleId);
  request.filterName = LoadZebString(filterNameId);
  request.pattern = LoadZebString(patternId);
  request.save = save;
  return request;
}

std::optional<wxString> ChooseExistingFile(wxWindow* owner, const FileRequest& request) {
  // The loop shows the dialog again whenever the chosen file cannot be stat'ed; a cancel ends the
  // loop with nothing.
  while (std::optional<wxString> path = CurrentPrompts().ChooseFile(owner, request)) {
    if (FileStatusReadable(*path)) return path;
  }
  return std::nullopt;
}

wxString BuildFileFilter(const wxString& filterName, const wxString& pattern) {
  // For example, a name and a pattern become "name|pattern", each part cut to its first 49
  // characters.
  return filterName.Left(kFilterPartLimit) + "|" + pattern.Left(kFilterPartLimit);
}

}  // namespace zeb::app
