// PLACEHOLDER: replaced by the real implementation.
#include "setup.h"
namespace zeb {
int16_t SetupRun(FieldSelections&) { return 0; }
int16_t SetupLine(FieldSelections&, int, std::string_view) { return 1; }
void ClearFieldSelections(FieldSelections&) {}
}  // namespace zeb
