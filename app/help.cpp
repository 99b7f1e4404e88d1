#include "help.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/stdpaths.h>

#include <memory>

#include "prompts.h"
#include "string_table.h"

namespace zeb::app {

namespace {

class BookViewer final : public HelpViewer {
 public:
  void ShowContext(int context) override {
    if (!m_controller && !Open()) return;
    m_controller->Display(context);
  }

  void Close() { m_controller.reset(); }

 private:
  bool Open() {
    // The book is a zip archive; the toolkit reads it through its archive file system.
    static const bool archivesReadable = [] {
      wxFileSystem::AddHandler(new wxArchiveFSHandler);
      return true;
    }();
    (void)archivesReadable;
    const wxString path = HelpBookPath();
    auto controller = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE);
    if (!wxFileName::FileExists(path) || !controller->AddBook(wxFileName(path))) {
      CurrentPrompts().ShowMessage(nullptr, wxString::Format("The help file %s cannot be opened.", path),
                                   ProgramName(), wxOK | wxICON_EXCLAMATION);
      return false;
    }
    m_controller = std::move(controller);
    return true;
  }

  std::unique_ptr<wxHtmlHelpController> m_controller;
};

BookViewer& Book() {
  static BookViewer viewer;
  return viewer;
}

HelpViewer* g_viewer = nullptr;

}  // namespace

HelpViewer& CurrentHelp() { return g_viewer ? *g_viewer : Book(); }

HelpViewer* SetHelpViewer(HelpViewer* viewer) {
  HelpViewer* previous = g_viewer;
  g_viewer = viewer;
  return previous;
}

void CloseHelp() { Book().Close(); }

wxString HelpBookPath() {
  wxFileName name(wxStandardPaths::Get().GetExecutablePath());
  name.SetExt("htb");
  return name.GetFullPath();
}

}  // namespace zeb::app
