// Settles a run's MarcType, field selections and holdings-link flag.
#pragma once

#include <cstdint>
#include <string_view>

#include "state.h"

namespace zeb {

// 1 when the run may start, 0 when the MARC type named by key F is unknown.
int16_t SetupRun(FieldSelections& fields);

// Fills one group (kHoldingsGroup or kBiblioGroup) from a field list text. Always 1.
int16_t SetupLine(FieldSelections& fields, int group, std::string_view text);

// Releases every subfield text and sets both counts to 0.
void ClearFieldSelections(FieldSelections& fields);

}  // namespace zeb
