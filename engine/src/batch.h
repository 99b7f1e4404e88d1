// Writing and running hdm.bat, the holdings load chain.
#pragma once

#include <cstdint>

namespace zeb {

int32_t GenerateBatch(const char* inputPath, const char* outputDirectory, const char* fixupList,
                      const char* filterScript, const char* overrideMessage,
                      const char* precedingMessage, const char* delimiter);

// Text 14 of the string table, in an engine-owned buffer reloaded on every call.
const char* FilterScriptName();

}  // namespace zeb
