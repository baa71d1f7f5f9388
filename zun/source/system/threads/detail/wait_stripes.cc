#include "zun/source/system/threads/detail/wait_stripes.h"

#include <cstdint>

namespace zun::services::detail {
namespace {

constexpr std::size_t kStripes = 64;

}  // namespace

WaitStripe& WaitStripeOf(const void* address) noexcept {
  // Never destroyed: a thread may still wait or notify while the process
  // ends.
  static WaitStripe* const stripes = new WaitStripe[kStripes];
  // Objects are at least 16-byte aligned; the bits above that spread them.
  const auto bits = reinterpret_cast<std::uintptr_t>(address) >> 4;
  return stripes[(bits ^ (bits >> 6) ^ (bits >> 12)) % kStripes];
}

}  // namespace zun::services::detail
