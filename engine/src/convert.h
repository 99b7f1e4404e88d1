// One MARC-to-ASCII conversion run.
#pragma once

#include <cstdint>

#include "zebconv.h"

namespace zeb {

// Runs the conversion `options` ask for: a whole structure of this
// version, its fields not given already at their defaults.
int32_t RunConvert(const ConvertOptions& options);

// ConvertEx: reads a caller's options of any version (the fields its size
// covers, defaults for the rest) and runs them; refuses, with a message, a
// null pointer, a size below the first version's and a flag it does not know.
int32_t RunConvertEx(const ConvertOptions* options);

}  // namespace zeb
