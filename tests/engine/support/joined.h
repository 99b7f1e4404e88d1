// Texts joined for tests without chains of "literal" + std::string: GCC 12
// at -O3 takes such a chain for an overlapping copy and warns (a false
// -Wrestrict), which stops a build whose warnings are errors.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zeb::test {

// The parts one after another.
inline std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

}  // namespace zeb::test
