// Take: empties a shared pointer slot and hands its old value to exactly one
// caller, however many take at once.
#pragma once

#include <atomic>

namespace zun {

// Acquire: the taker sees everything written before the pointer was stored.
template <class T>
T* Take(std::atomic<T*>& slot) noexcept {
  return slot.exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace zun
