// Settles a run's MARC type, field selections and holdings-link flag.
#pragma once

#include <cstdint>
#include <string_view>

#include "run.h"
#include "state.h"

namespace zeb {

// Given the settings with the caller's MARC type, settles the format in
// force (key F), the field selections and the holdings-link flag from the
// format's row and holdout.cfg, telling the user which. 1 when the run may
// start, 0 when a MARC type names no row in use.
int16_t SetupRun(RunSettings& settings);

// Fills one group (kHoldingsGroup or kBiblioGroup) from a field list text. Always 1.
int16_t SetupLine(FieldSelections& fields, int group, std::string_view text);

}  // namespace zeb
