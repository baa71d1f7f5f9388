/*
 * Keeps a count between 0 and a fixed maximum under one mutex: Release raises it and notifies,
 * Wait sleeps until it is above 0 and takes one. Create checks the range first, so both can rely
 * on it.
 */
#include "platform/sync/semaphore.h"

#include <new>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/sync/timed_wait.h"

namespace zun::platform {

std::unique_ptr<Semaphore> Semaphore::Create(std::int32_t initial, std::int32_t maximum) noexcept {
  if (maximum <= 0 || initial < 0 || initial > maximum) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  std::unique_ptr<Semaphore> semaphore(new (std::nothrow) Semaphore(initial, maximum));
  if (!semaphore) SetLastError(kErrorNotEnoughMemory);
  return semaphore;
}

bool Semaphore::Release(std::int32_t count, std::int32_t* previous) noexcept {
  if (count <= 0) return FailWith(kErrorInvalidParameter);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Written as a subtraction so that it cannot overflow.
    if (count > maximum_ - count_) return FailWith(kErrorTooManyPosts);
    if (previous) *previous = count_;
    count_ += count;
  }
  // One new count can satisfy one waiter only. For more, all wake and recheck the count under the
  // mutex, and those that find 0 sleep on.
  if (count == 1) {
    available_.notify_one();
  } else {
    available_.notify_all();
  }
  return true;
}

WaitOutcome Semaphore::Wait(std::uint32_t timeout_ms) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!detail::TimedWait(available_, lock, timeout_ms, [this] { return count_ > 0; })) {
    return WaitOutcome::kTimeout;
  }
  --count_;
  return WaitOutcome::kSignaled;
}

}  // namespace zun::platform
