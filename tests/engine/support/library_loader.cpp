/*
 * Loads a shared library, looks up its symbols and unloads it, with one Windows and one POSIX
 * implementation behind the same four functions. A failed open throws with the system's error, and
 * FindSymbol returns null for a name the library lacks.
 */
#include "library_loader.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace zebtest {

#ifdef _WIN32

void* OpenLibrary(const std::string& path) {
  // The loader would search its folders (the program's first) for a
  // relative name; the name means the file in the current folder.
  const std::wstring wide = std::filesystem::absolute(std::filesystem::u8path(path)).make_preferred().wstring();
  HMODULE module = LoadLibraryExW(wide.c_str(), nullptr, 0);
  if (!module) throw std::runtime_error("LoadLibrary failed for " + path + ": error " + std::to_string(GetLastError()));
  return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

unsigned long ProcessId() { return GetCurrentProcessId(); }

#else

void* OpenLibrary(const std::string& path) {
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here. RTLD_LOCAL keeps this
  // copy's symbols from serving libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw std::runtime_error(std::string("dlopen failed: ") + dlerror());
  return handle;
}

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) { dlclose(library); }

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

#endif

}  // namespace zebtest
