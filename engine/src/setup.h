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

// Fills a group from a field list text, replacing what it held.
void SetupLine(FieldGroup& target, std::string_view text);

}  // namespace zeb
