// Internal to platform/: a condition-variable wait bounded by a time-out in
// the layer's milliseconds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/sync/waitable.h"

namespace zun::platform::detail {

// Waits until `ready()` holds; false when `timeout_ms` ran out first. The
// time-out is measured on the steady clock, so wall-clock changes do not
// shorten or stretch it.
template <typename Ready>
bool TimedWait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
               std::uint32_t timeout_ms, Ready ready) {
  if (timeout_ms == kInfinite) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
}

}  // namespace zun::platform::detail
