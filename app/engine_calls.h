// The calls of the engine library, as ZEB makes them: the ten of its first
// version and ConvertEx, through which ZEB converts. Every call goes
// through this table, so a test can put recording stand-ins in place of the
// library; the program itself always uses the library's exports.
#pragma once

#include <wx/string.h>

#include <string>

#include "zebconv.h"

namespace zeb::app {

struct EngineCalls {
  decltype(&::Convert) Convert;
  decltype(&::GenerateTORVAFiles) GenerateTORVAFiles;
  decltype(&::GetFilterScriptName) GetFilterScriptName;
  decltype(&::GetKnownTypes) GetKnownTypes;
  decltype(&::GetMessageDetails) GetMessageDetails;
  decltype(&::GetNextIndex) GetNextIndex;
  decltype(&::GetOverrideMessageText) GetOverrideMessageText;
  decltype(&::GetPrecedingMessageText) GetPrecedingMessageText;
  decltype(&::OutputToScreen) OutputToScreen;
  decltype(&::SaveFormat) SaveFormat;
  decltype(&::ConvertEx) ConvertEx;
};

// The exports of the library ZEB is linked with. Naming all of them here is
// also what makes the loader bind every one when the program starts.
const EngineCalls& LinkedEngine();

// The calls in use: the linked library unless a test installed others.
const EngineCalls& Engine();

// Installs `calls` (not owned; null: the linked library again). Answers the
// previous table.
const EngineCalls* UseEngine(const EngineCalls* calls);

// The engine's messages of one call, which name what went wrong (a step
// that failed, a text that can't be handed on, a folder that could not be
// made): a receiver for OutputToScreen that appends each to the
// std::string its user value points to, and the collected text for a
// message box, the engine's bytes as shown elsewhere, line ends trimmed.
int32_t CollectEngineMessage(const char* text, intptr_t messages);
wxString EngineMessageText(const std::string& messages);

}  // namespace zeb::app
