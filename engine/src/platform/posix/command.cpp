// PLACEHOLDER: replaced by the real implementation.
#include "platform/platform.h"
namespace zeb::platform {
void RunBatchFile(const std::string&) {}
}  // namespace zeb::platform
