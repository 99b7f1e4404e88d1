// Load and unload of the engine, and the folder it lives in.
#pragma once

#include <string>
#include <string_view>

namespace zeb {

// Tells whether a byte opens a two-byte character of the file system's
// character set, whose second byte may then look like a separator.
using LeadByteTest = bool (*)(unsigned char);

// Drive and directory of a module's full file name, ending with the separator
// ("\" or "/") that ended the directory; the drive is the first two
// characters when the second is ":". Without a separator, the drive alone.
// With isLeadByte, a lead byte and the byte after it are passed over
// together. Never truncated.
std::string SplitEngineDirectory(std::string_view moduleFileName, LeadByteTest isLeadByte = nullptr);

// The load steps, given the library's own full file name: settle the
// EngineDirectory, read holdout.cfg, build the format table, clear the
// callback registration. Never fails.
void LoadEngine(const std::string& moduleFileName);

// Releases the configuration texts; writes nothing.
void UnloadEngine();

}  // namespace zeb
