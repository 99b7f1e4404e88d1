// Loading a built engine library by path, on either platform: dlopen and
// dlsym here, LoadLibrary and GetProcAddress on Windows.
#pragma once

#include <string>

namespace zebtest {

// The library's file name as the build makes it (libzebconv.so, zebconv.dll).
inline constexpr const char* kEngineFileName = ZEB_ENGINE_FILE_NAME;

// Loads the library at path (a relative name means the file in the current
// folder); throws std::runtime_error with the system's reason on failure.
void* OpenLibrary(const std::string& path);
// The address of an exported name, or null.
void* FindSymbol(void* library, const char* name);
void CloseLibrary(void* library);

// The id of this process, for names of scratch files.
unsigned long ProcessId();

}  // namespace zebtest
