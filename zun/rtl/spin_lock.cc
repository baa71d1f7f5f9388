#include "zun/rtl/spin_lock.h"

#include <chrono>
#include <thread>

namespace zun {

void SpinLock::Lock() noexcept {
  for (int attempt = 1; word_.exchange(1, std::memory_order_acquire) == 1; ++attempt) {
    // A holder that keeps the lock this long is not running: give it the CPU.
    if (attempt >= kSpinAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool SpinLock::TryLock() noexcept { return word_.exchange(1, std::memory_order_acquire) == 0; }

void SpinLock::Unlock() noexcept { word_.store(0, std::memory_order_release); }

}  // namespace zun
