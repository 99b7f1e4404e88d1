// The library's string table (texts 1 to 21).
#pragma once

#include <string>

namespace zeb {

// The text with that number; empty for a number the table does not hold.
std::string LoadEngineString(int id);

}  // namespace zeb
