#include "help.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/stdpaths.h>

#include <memory>

#include "engine_calls.h"
#include "engine_folder.h"
#include "marc_rules.h"
#include "prompts.h"
#include "string_table.h"

namespace zeb::app {

namespace {

class BookController final : public wxHtmlHelpController {
 public:
  BookController() : wxHtmlHelpController(wxHF_DEFAULT_STYLE) {}

 protected:
  // The help window opens at a size that shows a topic without scrolling sideways.
  wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override {
    wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
    frame->SetSize(frame->FromDIP(wxSize(900, 650)));
    // The folder of the user's formats and hdm.bat, in a field of its own
    // at the foot: the field the help window has tells of links.
    wxStatusBar* bar = frame->GetStatusBar();
    if (!bar) bar = frame->CreateStatusBar(1);
    const int field = bar->GetFieldsCount();
    const int widths[] = {-1, -2};
    bar->SetFieldsCount(field + 1, field == 1 ? widths : nullptr);
    bar->SetStatusText(DataFolderLine(), field);
    return frame;
  }
};

class BookViewer final : public HelpViewer {
 public:
  // While the sheet runs modally, the help window takes the input until it
  // is closed (the toolkit's rule for windows opened over a modal one), and
  // only then does this return.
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
    auto controller = std::make_unique<BookController>();
    if (!wxFileName::FileExists(path) || !controller->AddBook(wxFileName(path))) {
      CurrentPrompts().ShowMessage(nullptr, wxString::Format("The help file %s cannot be opened.", path),
                                   ProgramName(), wxOK | wxICON_EXCLAMATION);
      return false;
    }
    controller->SetTitleFormat(ProgramName() + " Help: %s");
    m_controller = std::move(controller);
    return true;
  }

  std::unique_ptr<BookController> m_controller;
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
  if (name.FileExists()) return name.GetFullPath();
  // Installed as the system's programs are: the book in the program's
  // shared data folder, ../share/zebrinet/ from the program's own.
  wxFileName shared(name);
  shared.RemoveLastDir();
  shared.AppendDir("share");
  shared.AppendDir("zebrinet");
  return shared.FileExists() ? shared.GetFullPath() : name.GetFullPath();
}

wxString DataFolderLine() {
  // The engine in use, found by one of its entries, and the engine's own
  // rule for its folder.
  const std::string folder = DataFolderOfEngineAt(reinterpret_cast<const void*>(Engine().ConvertEx));
  return "Your formats and hdm.bat: " + FromEngineText(folder);
}

}  // namespace zeb::app
