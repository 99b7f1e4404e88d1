// PLACEHOLDER: replaced by the real implementation.
#include "string_table.h"
namespace zeb {
std::string LoadEngineString(int) { return {}; }
}  // namespace zeb
