#include "platform/platform.h"

namespace zeb::platform {

// The batch runner and the scripts take UTF-8, and bytes as they are.
std::optional<std::string> InterpreterText(std::string_view text) { return std::string(text); }

bool ReachesPrograms(std::string_view) { return true; }

}  // namespace zeb::platform
