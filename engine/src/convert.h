// One MARC-to-ASCII conversion run.
#pragma once

#include <cstdint>

namespace zeb {

int32_t RunConvert(int32_t type, const char* inputPath, const char* outputPath, const char* logPath,
                   const char* interveningText);

}  // namespace zeb
