#include <dlfcn.h>

#include "platform/platform.h"

namespace zeb::platform {

std::string ModuleFileName() {
  Dl_info info{};
  // Any address inside this module names the module's own file.
  if (dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace zeb::platform
