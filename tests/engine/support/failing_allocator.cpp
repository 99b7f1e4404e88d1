/*
 * Replaces the global operator new and delete so that a test can make large allocations fail.
 * Every new form goes through Allocate, which fails sizes at or above the threshold only while
 * failing is on and otherwise uses malloc. Every delete form frees with free.
 */
#include "failing_allocator.h"

#include <cstdlib>
#include <new>

namespace {

bool g_failAllocations = false;
std::size_t g_failingSize = zeb::test::kSmallAllocation;

void* Allocate(std::size_t n) {
  if (g_failAllocations && n >= g_failingSize) throw std::bad_alloc();
  // A zero-byte request asks malloc for one byte, so success never yields null.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace zeb::test {

void FailAllocations(bool fail, std::size_t atLeast) {
  g_failAllocations = fail;
  g_failingSize = atLeast;
}

}  // namespace zeb::test

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
// The engine asks for some buffers with these; they must pair with the
// deletes below.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
