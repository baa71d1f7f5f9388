#include "zun/source/system/threads/detail/wait_stripes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts what the test binary asks operator new for, so a test can see that
// the stripes take no heap block: a block the module makes and never frees
// is lost once the module is unloaded.
static std::atomic<std::size_t> g_news{0};

// The replacements pair with each other: malloc under new, free under delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_news.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace zun::services::detail {
namespace {

// ctest runs each test in a process of its own, so this is the process's
// first use of the stripes.
TEST(WaitStripes, TakeNoHeapBlock) {
  int object = 0;
  const std::size_t before = g_news.load();
  WaitStripe& stripe = WaitStripeOf(&object);
  EXPECT_EQ(g_news.load(), before);
  EXPECT_EQ(&WaitStripeOf(&object), &stripe);  // the same one for the object's life
  std::lock_guard guard(stripe.mutex);
}

}  // namespace
}  // namespace zun::services::detail
