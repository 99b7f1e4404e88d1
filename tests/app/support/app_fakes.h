// Stand-ins for what the program's windows ask of the outside: the engine's
// calls, message boxes and file dialogs, and the help viewer. Each installs
// itself on construction and restores the real one on destruction.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "engine_calls.h"
#include "help.h"
#include "prompts.h"
#include "zebconv.h"

class wxWindow;

namespace zeb::app::testing {

// An engine that records every call. Only one exists at a time.
class FakeEngine {
 public:
  FakeEngine();
  ~FakeEngine();
  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

  // Adds a format row with the given name (copied into the 30-character
  // field, with no terminator when it fills it) and message items 1 to 5.
  void AddFormat(const std::string& name, int16_t titleTag = 245, const char* titleCodes = "anp",
                 int16_t issnTag = 22, const char* issnCodes = "a",
                 std::array<MessageFieldSpec, ZEB_SPEC_SLOTS> messages = {});

  // A ConvertEx call (Convert is never made: it fails the test).
  struct ConvertCall {
    int32_t type;
    uint32_t flags;
    uint32_t charset;
    std::string input;
    std::string output;
    std::optional<std::string> log;
    std::string interval;
    bool busyCursor;          // the program showed its busy cursor during the call
    intptr_t userValue;       // the registration in force
    ProgressCallback callback;
    std::optional<std::string> holdings;  // the holdings file, when one is given
  };

  std::vector<FormatEntry> formats;
  std::vector<std::array<MessageFieldSpec, ZEB_SPEC_SLOTS>> messages;
  // What the next ConvertEx sends to the registered callback, one text per message.
  std::vector<std::string> runMessages;

  std::vector<ConvertCall> converts;
  int outputToScreenCalls = 0;
  intptr_t userValue = 0;
  ProgressCallback callback = nullptr;
  int knownTypesCalls = 0;

 private:
  EngineCalls m_calls;
  const EngineCalls* m_previous;
};

// Answers file dialogs from a script and records every question.
class ScriptedPrompts final : public Prompts {
 public:
  ScriptedPrompts();
  ~ScriptedPrompts() override;

  struct Message {
    wxWindow* owner;
    wxString text;
    wxString caption;
    long style;
  };
  struct FileQuestion {
    wxWindow* owner;
    FileRequest request;
  };

  // Answers of the next file dialogs, in order; nothing means Cancel.
  std::deque<std::optional<wxString>> fileAnswers;
  std::vector<Message> messages;
  std::vector<FileQuestion> fileQuestions;

  int ShowMessage(wxWindow* owner, const wxString& text, const wxString& caption, long style) override;
  std::optional<wxString> ChooseFile(wxWindow* owner, const FileRequest& request) override;

 private:
  Prompts* m_previous;
};

// Records the help contexts asked for.
class RecordingHelp final : public HelpViewer {
 public:
  RecordingHelp();
  ~RecordingHelp() override;
  void ShowContext(int context) override { contexts.push_back(context); }
  std::vector<int> contexts;

 private:
  HelpViewer* m_previous;
};

// Presses button `id` of `parent` as a click does.
void Click(wxWindow* parent, int id);

// Processes pending events and window updates, for about `milliseconds`.
void Settle(int milliseconds = 100);

}  // namespace zeb::app::testing
