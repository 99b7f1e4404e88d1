#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace zeb::platform {

std::string ModuleFileName() {
  Dl_info info{};
  // Any address inside this module names the module's own file.
  if (dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) == 0 || !info.dli_fname) return {};
  // The loader keeps the name it was given, which may be relative to the
  // current folder; the folder may change later, so settle it now.
  std::error_code error;
  std::filesystem::path name = std::filesystem::absolute(info.dli_fname, error);
  return error ? std::string(info.dli_fname) : name.string();
}

}  // namespace zeb::platform
