#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace zeb::platform {

std::string ModuleFileContaining(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return {};
  // The loader keeps the name it was given, which may be relative to the
  // current folder; the folder may change later, so settle it now.
  std::error_code error;
  std::filesystem::path name = std::filesystem::absolute(info.dli_fname, error);
  return error ? std::string(info.dli_fname) : name.string();
}

std::string ModuleFileName() {
  // Any address inside this module names the module's own file.
  return ModuleFileContaining(reinterpret_cast<const void*>(&ModuleFileName));
}

}  // namespace zeb::platform
