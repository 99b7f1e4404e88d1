// Allocations of a test program that uses this can be made to fail, to show
// how the engine meets a shortage of memory: the program's operator new and
// delete are replaced (in the loaded library too). Small allocations, as of
// short message texts, still succeed.
#pragma once

#include <cstddef>

namespace zeb::test {

inline constexpr std::size_t kSmallAllocation = 64;

// While failing is on, allocations of at least `atLeast` bytes fail.
void FailAllocations(bool fail, std::size_t atLeast = kSmallAllocation);

}  // namespace zeb::test
