#include "platform/sync/event.h"

#include <chrono>
#include <new>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/sync/timed_wait.h"

namespace zun::platform {

std::unique_ptr<Event> Event::Create(bool manual_reset, bool initially_set) noexcept {
  std::unique_ptr<Event> event(new (std::nothrow) Event(manual_reset, initially_set));
  if (!event) SetLastError(kErrorNotEnoughMemory);
  return event;
}

void Event::Set() noexcept {
  // Notified under the lock: a waiter that wakes may destroy the event at
  // once, so nothing may touch it after the lock is left.
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = true;
  if (manual_reset_) {
    changed_.notify_all();
  } else {
    changed_.notify_one();
  }
}

void Event::Reset() noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

WaitOutcome Event::Wait(std::uint32_t timeout_ms) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!detail::TimedWait(changed_, lock, timeout_ms, [this] { return set_; })) {
    return WaitOutcome::kTimeout;
  }
  if (!manual_reset_) set_ = false;
  return WaitOutcome::kSignaled;
}

}  // namespace zun::platform

namespace zun::platform {

WaitOutcome Event::WaitUntil(std::uint64_t deadline_ns) noexcept {
  // The steady clock is CLOCK_MONOTONIC, and the wait a clock wait on it.
  const std::chrono::steady_clock::time_point deadline{std::chrono::nanoseconds(deadline_ns)};
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_until(lock, deadline, [this] { return set_; })) return WaitOutcome::kTimeout;
  if (!manual_reset_) set_ = false;
  return WaitOutcome::kSignaled;
}

}  // namespace zun::platform
