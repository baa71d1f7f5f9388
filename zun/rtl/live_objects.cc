#include "zun/rtl/live_objects.h"

#include <atomic>

#include "zun/rtl/internal_check.h"

namespace zun {
namespace {
// Relaxed is enough: the count is a tally read by one unload decision, not a
// guard of other memory.
std::atomic<std::uint32_t> g_live_objects{0};
}  // namespace

void LiveObjects::Increment() noexcept { g_live_objects.fetch_add(1, std::memory_order_relaxed); }

void LiveObjects::Decrement() noexcept {
  if (g_live_objects.fetch_sub(1, std::memory_order_relaxed) == 0) ZUN_INTERNAL_CHECK_FAILED();
}

std::uint32_t LiveObjects::Count() noexcept {
  return g_live_objects.load(std::memory_order_relaxed);
}

}  // namespace zun
