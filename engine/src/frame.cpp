// PLACEHOLDER: replaced by the real implementation.
#include "frame.h"
namespace zeb {
std::string SplitEngineDirectory(std::string_view) { return {}; }
void LoadEngine(const std::string&) {}
void UnloadEngine() {}
}  // namespace zeb
