#include "engine_calls.h"

namespace zeb::app {

namespace {

const EngineCalls* g_engine = nullptr;

}  // namespace

const EngineCalls& LinkedEngine() {
  static const EngineCalls linked = {
      &::Convert,       &::GenerateTORVAFiles,     &::GetFilterScriptName,     &::GetKnownTypes,
      &::GetMessageDetails, &::GetNextIndex,     &::GetOverrideMessageText, &::GetPrecedingMessageText,
      &::OutputToScreen, &::SaveFormat,          &::ConvertEx,              &::GetDataFolder,
  };
  return linked;
}

const EngineCalls& Engine() { return g_engine ? *g_engine : LinkedEngine(); }

const EngineCalls* UseEngine(const EngineCalls* calls) {
  const EngineCalls* previous = g_engine;
  g_engine = calls;
  return previous;
}

}  // namespace zeb::app
