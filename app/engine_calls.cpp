/*
 * Keeps the engine call table in use: a static table of the linked library's exports, or whatever
 * UseEngine installed, plus a message receiver that appends the engine's texts to a string, and
 * its tidying for display.
 */
#include "engine_calls.h"

#include "marc_rules.h"

namespace zeb::app {

namespace {

// Null selects the linked library's table.
const EngineCalls* g_engine = nullptr;

}  // namespace

const EngineCalls& LinkedEngine() {
  static const EngineCalls linked = {
      &::Convert,       &::GenerateTORVAFiles,     &::GetFilterScriptName,     &::GetKnownTypes,
      &::GetMessageDetails, &::GetNextIndex,     &::GetOverrideMessageText, &::GetPrecedingMessageText,
      &::OutputToScreen, &::SaveFormat,          &::ConvertEx,
  };
  return linked;
}

const EngineCalls& Engine() { return g_engine ? *g_engine : LinkedEngine(); }

const EngineCalls* UseEngine(const EngineCalls* calls) {
  const EngineCalls* previous = g_engine;
  g_engine = calls;
  return previous;
}

int32_t CollectEngineMessage(const char* text, intptr_t messages) {
  // The user value is the address of a std::string; a null text or a zero value adds nothing.
  if (text && messages) *reinterpret_cast<std::string*>(messages) += text;
  return 1;
}

wxString EngineMessageText(const std::string& messages) {
  wxString text = FromEngineText(messages);
  // "\r\n" becomes "\n" before trailing whitespace is trimmed.
  text.Replace("\r\n", "\n");
  text.Trim();
  return text;
}

}  // namespace zeb::app
