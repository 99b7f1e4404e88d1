#include "app_fakes.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <cstring>

namespace zeb::app::testing {

namespace {

// Points at the live FakeEngine; the plain functions in the engine table have no other way to
// reach it.
FakeEngine* g_engine = nullptr;

int32_t FakeConvert(int32_t, const char*, const char*, const char*, const char*) {
  ADD_FAILURE() << "Convert called: the program converts through ConvertEx";
  return 1;
}

int32_t FakeConvertEx(const ConvertOptions* options) {
  FakeEngine& e = *g_engine;
  // The size check turns away a null pointer and options laid out for any other size of
  // ConvertOptions.
  if (!options || options->size != sizeof(ConvertOptions)) {
    ADD_FAILURE() << "ConvertEx called without options of this version";
    return 1;
  }
  // Null texts are recorded as "<null>" so a test can tell them from empty ones; log and holdings
  // instead record a null as no value.
  const auto text = [](const char* t) { return std::string(t ? t : "<null>"); };
  // wxIsBusy records whether the busy cursor was up during the call, and userValue and callback
  // record the registration in force at that moment.
  e.converts.push_back({options->type, options->flags, options->charset, text(options->inputPath), text(options->outputPath),
                        options->logPath ? std::optional<std::string>(options->logPath) : std::nullopt,
                        text(options->interveningText), wxIsBusy(), e.userValue, e.callback,
                        options->holdingsPath ? std::optional<std::string>(options->holdingsPath) : std::nullopt});
  // Messages reach the callback only once OutputToScreen has registered one, and each is sent with
  // the registered user value.
  for (const std::string& message : e.runMessages)
    if (e.callback) e.callback(message.c_str(), e.userValue);
  return 1;
}

int32_t FakeGenerate(const char*, const char*, const char*, const char*, const char*, const char*, const char*) {
  ADD_FAILURE() << "GenerateTORVAFiles called";
  return 0;
}

const char* FakeFilterScriptName() { return "dedupekey.pl"; }

int32_t FakeKnownTypes(FormatEntry* rows) {
  FakeEngine& e = *g_engine;
  ++e.knownTypesCalls;
  // rows must have room for every format; the count returned tells the caller how many were
  // written.
  std::copy(e.formats.begin(), e.formats.end(), rows);
  return static_cast<int32_t>(e.formats.size());
}

int32_t FakeMessageDetails(MessageFieldSpec* specs) {
  FakeEngine& e = *g_engine;
  for (size_t row = 0; row < e.messages.size(); ++row)
    for (size_t k = 1; k < ZEB_SPEC_SLOTS; ++k) specs[row * ZEB_SPEC_SLOTS + k] = e.messages[row][k];
  return 1;
}

// The next index is the number of formats, one past the last row.
int32_t FakeNextIndex() { return static_cast<int32_t>(g_engine->formats.size()); }

const char* FakeText() { return nullptr; }

intptr_t FakeOutputToScreen(intptr_t userValue, ProgressCallback callback) {
  FakeEngine& e = *g_engine;
  ++e.outputToScreenCalls;
  e.userValue = userValue;
  e.callback = callback;
  // The callback's address is returned as the result, so the result is zero only when no callback
  // is given.
  return reinterpret_cast<intptr_t>(callback);
}

int32_t FakeSaveFormat(int32_t, const FormatEntry*, const MessageFieldSpec*) {
  ADD_FAILURE() << "SaveFormat called";
  return 0;
}

}  // namespace

// The order must match EngineCalls' members; FakeText serves both message-text getters, so both
// return null.
FakeEngine::FakeEngine()
    : m_calls{&FakeConvert,       &FakeGenerate, &FakeFilterScriptName, &FakeKnownTypes,
              &FakeMessageDetails, &FakeNextIndex, &FakeText,            &FakeText,
              &FakeOutputToScreen, &FakeSaveFormat, &FakeConvertEx} {
  g_engine = this;
  m_previous = UseEngine(&m_calls);
}

FakeEngine::~FakeEngine() {
  UseEngine(m_previous);
  g_engine = nullptr;
}

void FakeEngine::AddFormat(const std::string& name, int16_t titleTag, const char* titleCodes, int16_t issnTag,
                           const char* issnCodes, std::array<MessageFieldSpec, ZEB_SPEC_SLOTS> items) {
  FormatEntry row{};
  // A name longer than the field is cut to its size; row{} zeroed the field first, so a shorter
  // name ends in zeros.
  std::memcpy(row.name, name.data(), std::min(name.size(), sizeof row.name));
  row.titleTag = titleTag;
  std::memcpy(row.titleSubfields, titleCodes, std::min(std::strlen(titleCodes), sizeof row.titleSubfields));
  row.issnTag = issnTag;
  std::memcpy(row.issnSubfields, issnCodes, std::min(std::strlen(issnCodes), sizeof row.issnSubfields));
  formats.push_back(row);
  messages.push_back(items);
}

ScriptedPrompts::ScriptedPrompts() : m_previous(SetPrompts(this)) {}
ScriptedPrompts::~ScriptedPrompts() { SetPrompts(m_previous); }

int ScriptedPrompts::ShowMessage(wxWindow* owner, const wxString& text, const wxString& caption, long style) {
  messages.push_back({owner, text, caption, style});
  return wxOK;
}

std::optional<wxString> ScriptedPrompts::ChooseFile(wxWindow* owner, const FileRequest& request) {
  fileQuestions.push_back({owner, request});
  if (fileAnswers.empty()) {
    ADD_FAILURE() << "unexpected file dialog: " << request.title;
    return std::nullopt;
  }
  // Answers are used in order, and an empty optional stands for Cancel.
  std::optional<wxString> answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

RecordingHelp::RecordingHelp() : m_previous(SetHelpViewer(this)) {}
RecordingHelp::~RecordingHelp() { SetHelpViewer(m_previous); }

void Click(wxWindow* parent, int id) {
  auto* button = wxDynamicCast(parent->FindWindow(id), wxButton);
  // ASSERT_NE returns from this void function, so no event is sent when the button is missing.
  ASSERT_NE(button, nullptr) << "no button " << id;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  // Processing the event on the button itself runs its handlers as a real click would, with no
  // mouse input.
  button->ProcessWindowEvent(click);
}

void Settle(int milliseconds) {
  wxStopWatch watch;
  // The loop runs at least once, so Settle(0) still yields twice; each pass sleeps 10 ms after
  // yielding.
  do {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  } while (watch.Time() < milliseconds);
  // A last yield handles events queued during the final sleep.
  wxTheApp->Yield(true);
}

}  // namespace zeb::app::testing
