// Load and unload of the engine, and the folder it lives in.
#pragma once

#include <string>
#include <string_view>

namespace zeb {

// Drive and directory of a module's full file name, ending with the separator
// ("\" or "/") that ended the directory; the drive is the first two
// characters when the second is ":". Without a separator, the drive alone.
// Never truncated. File names are UTF-8, whose multibyte characters hold no
// byte below 0x80, so no byte of a character is taken for a separator.
std::string SplitEngineDirectory(std::string_view moduleFileName);

// The load steps, given the library's own full file name: settle the
// EngineDirectory and the folder of the engine's files, read holdout.cfg, build the format table, clear the
// callback registration. Never fails.
void LoadEngine(const std::string& moduleFileName);

// Releases the configuration texts; writes nothing.
void UnloadEngine();

}  // namespace zeb
