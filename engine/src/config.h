// The configuration file holdout.cfg.
#pragma once

#include <cstddef>
#include <string>

namespace zeb {

// Load step: reads the file's first 1024 characters into the configuration
// texts and the holdings-link flag. A missing file leaves them as they are.
void ReadConfigFile(const std::string& path);

// Copies the next line from text at position pos into line (at most
// capacity characters, the line feed consumed but not copied), advances pos,
// and answers the number of characters consumed: 0 only at the end.
size_t NextConfigLine(std::string& line, size_t capacity, const std::string& text, size_t& pos);

}  // namespace zeb
