#include "zun/source/system/threads/detail/wait_stripes.h"

#include <cstdint>

namespace zun::services::detail {
namespace {

constexpr std::size_t kStripes = 64;

// Holds the stripes without ever destroying them: a thread may still wait or
// notify while the process ends. They live in the module's own storage, not
// on the heap, so that unloading the module leaves no block behind.
union Stripes {
  Stripes() : all{} {}
  ~Stripes() {}
  WaitStripe all[kStripes];
};

}  // namespace

WaitStripe& WaitStripeOf(const void* address) noexcept {
  static Stripes stripes;
  // Objects are at least 16-byte aligned; the bits above that spread them.
  const auto bits = reinterpret_cast<std::uintptr_t>(address) >> 4;
  return stripes.all[(bits ^ (bits >> 6) ^ (bits >> 12)) % kStripes];
}

}  // namespace zun::services::detail
