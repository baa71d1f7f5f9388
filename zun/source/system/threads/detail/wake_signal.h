// The wake-up of one waiting worker: an auto-reset flag with a wait bounded
// by a time-out.
//
// Set notifies after it has let the lock go, so the woken worker does not
// run into a lock still held. A woken worker may leave and free its record,
// and with it the signal, at once: the destructor waits until every Set has
// finished its notify.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/sync/waitable.h"

namespace zun::services::detail {

class WakeSignal {
 public:
  WakeSignal() = default;
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;
  ~WakeSignal() {
    while (setting_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  }

  void Set() noexcept {
    setting_.fetch_add(1, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      set_ = true;
    }
    changed_.notify_one();
    setting_.fetch_sub(1, std::memory_order_release);
  }

  // True when the flag was set (and clears it); false when `timeout_ms`
  // (platform::kInfinite: no limit) ran out first.
  bool Wait(std::uint32_t timeout_ms) noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    if (timeout_ms == platform::kInfinite) {
      changed_.wait(lock, [this] { return set_; });
    } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                  [this] { return set_; })) {
      return false;
    }
    set_ = false;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
  std::atomic<int> setting_{0};  // Sets still running
};

}  // namespace zun::services::detail
