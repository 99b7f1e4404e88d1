// Paths in tests are written with "/"; the program gives them back with the
// platform's separator (a backslash on Windows).
#pragma once

#include <wx/filefn.h>

#include <algorithm>
#include <string>

namespace zeb::app::testing {

inline std::string NativePath(std::string path) {
  std::replace(path.begin(), path.end(), '/', static_cast<char>(wxFILE_SEP_PATH));
  return path;
}

}  // namespace zeb::app::testing
