// The wake-up of one waiting worker: an auto-reset flag with a wait bounded
// by a time-out.
//
// A waiter spins on the flag for a short while before it parks: a worker
// that has just finished a task is usually given the next one within that
// time, and then neither side enters the kernel. Set only notifies a waiter
// that has parked, and does so after it has let the lock go, so the woken
// worker does not run into a lock still held. A woken worker may leave and
// free its record, and with it the signal, at once: the destructor waits
// until every Set has finished with the signal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/sync/waitable.h"
#include "platform/thread/spin_pause.h"

namespace zun::services::detail {

// How long a waiter spins before it parks.
inline constexpr std::chrono::microseconds kWakeSpin{100};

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
    if (state_.exchange(kSet, std::memory_order_acq_rel) == kParked) {
      // Taken and left under the lock: the waiter is either before its
      // check of the state (and sees kSet) or inside its wait.
      { std::lock_guard<std::mutex> lock(mutex_); }
      changed_.notify_one();
    }
    setting_.fetch_sub(1, std::memory_order_release);
  }

  // True when the flag was set (and clears it); false when `timeout_ms`
  // (platform::kInfinite: no limit) ran out first.
  bool Wait(std::uint32_t timeout_ms) noexcept {
    if (Spin()) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    int expected = kClear;
    if (state_.compare_exchange_strong(expected, kParked, std::memory_order_acq_rel)) {
      const auto set = [this] { return state_.load(std::memory_order_acquire) == kSet; };
      if (timeout_ms == platform::kInfinite) {
        changed_.wait(lock, set);
      } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), set)) {
        expected = kParked;
        // A Set that came just now still counts.
        if (state_.compare_exchange_strong(expected, kClear, std::memory_order_acq_rel)) {
          return false;
        }
      }
    }
    state_.store(kClear, std::memory_order_relaxed);
    return true;
  }

 private:
  enum : int { kClear = 0, kSet = 1, kParked = 2 };

  // Takes the flag when it comes within kWakeSpin.
  bool Spin() noexcept {
    const auto until = std::chrono::steady_clock::now() + kWakeSpin;
    for (;;) {
      for (int i = 0; i < 64; ++i) {
        int expected = kSet;
        if (state_.load(std::memory_order_relaxed) == kSet &&
            state_.compare_exchange_strong(expected, kClear, std::memory_order_acquire)) {
          return true;
        }
        platform::SpinPause();
      }
      if (std::chrono::steady_clock::now() >= until) return false;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<int> state_{kClear};
  std::atomic<int> setting_{0};  // Sets still running
};

}  // namespace zun::services::detail
