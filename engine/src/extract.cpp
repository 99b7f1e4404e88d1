// PLACEHOLDER: replaced by the real implementation.
#include "extract.h"
namespace zeb {
int16_t ProcessBibliographic(int16_t) { return 0; }
int16_t ProcessHoldings(int16_t, int32_t) { return 0; }
void WriteOutputRecord() {}
std::optional<std::string> NormaliseIssn(std::string_view) { return std::nullopt; }
std::string TrimValue(std::string_view) { return {}; }
}  // namespace zeb
