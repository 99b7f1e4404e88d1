// PLACEHOLDER: replaced by the real implementation.
#include "convert.h"
namespace zeb {
int32_t RunConvert(int32_t, const char*, const char*, const char*, const char*) { return 1; }
}  // namespace zeb
