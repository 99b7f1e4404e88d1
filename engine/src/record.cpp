// PLACEHOLDER: replaced by the real implementation.
#include "record.h"
namespace zeb {
void AnalyseRecord(int32_t, int32_t, std::string_view, int16_t) {}
}  // namespace zeb
