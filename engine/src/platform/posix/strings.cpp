#include "platform/platform.h"
#include "string_table.h"

namespace zeb::platform {

// A shared library here carries no resources: the table is compiled in.
std::string LibraryString(int id) {
  if (id < 1 || id >= static_cast<int>(kEngineTexts.size())) return {};
  return std::string(kEngineTexts[static_cast<size_t>(id)]);
}

}  // namespace zeb::platform
