// PLACEHOLDER: replaced by the real implementation.
#include "config.h"
namespace zeb {
void ReadConfigFile(const std::string&) {}
size_t NextConfigLine(std::string&, size_t, const std::string&, size_t&) { return 0; }
}  // namespace zeb
