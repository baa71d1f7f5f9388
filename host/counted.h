// Counting for objects a host makes on the heap: Take and Drop keep one
// atomic count, and the last Drop deletes the object as its class Derived.
#pragma once

#include <atomic>
#include <cstdint>

namespace zunhost {

template <class Derived>
class Counted {
 public:
  // Relaxed: taking a reference orders nothing; the last drop is acq_rel so
  // every use happens before the deletion.
  std::uint32_t Take() noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  std::uint32_t Drop() noexcept {
    const std::uint32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 private:
  std::atomic<std::uint32_t> count_{1};
};

}  // namespace zunhost
