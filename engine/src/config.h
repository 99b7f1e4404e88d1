// The configuration file holdout.cfg.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zeb {

// Only the file's first characters are read, and a setting line holds at most
// this many characters: the rest of a longer line is read as the next line.
constexpr size_t kConfigTextChars = 1024;
constexpr size_t kConfigLineChars = 255;

// Load step: reads the file's first 1024 characters into the settings
// (engine().config). The text ends at its first NUL. A missing file leaves
// them as they are.
void ReadConfigFile(const std::string& path);

// Releases every text and clears key S (at load, and at unload).
void ClearConfigTexts();

// Copies the next line from text at position pos into line (at most
// capacity characters; the line feed consumed but not copied), advances pos,
// and answers the number of characters consumed: 0 only at the end. A line
// longer than capacity is cut there, and its rest comes with the next call.
size_t NextConfigLine(std::string& line, size_t capacity, const std::string& text, size_t& pos);

}  // namespace zeb
