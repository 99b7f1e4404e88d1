// Load and unload of the engine, and the folder it lives in.
#pragma once

#include <string>

#include "engine_folder.h"  // SplitEngineDirectory

namespace zeb {

// The load steps, given the library's own full file name: settle the
// EngineDirectory and the folder of the engine's files, read holdout.cfg, build the format table, clear the
// callback registration. Never fails.
void LoadEngine(const std::string& moduleFileName);

// Releases the configuration texts; writes nothing.
void UnloadEngine();

}  // namespace zeb
