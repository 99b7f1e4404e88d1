// PLACEHOLDER: replaced by the real implementation.
#include "batch.h"
namespace zeb {
int32_t GenerateBatch(const char*, const char*, const char*, const char*, const char*, const char*, const char*) { return 117; }
const char* FilterScriptName() { return ""; }
}  // namespace zeb
