/*
 * Reads a raw monotonic clock as a single nanosecond count and reports the matching rate, so a
 * difference of counts divided by the frequency is in seconds.
 */
#include "platform/time/performance_counter.h"

#include <time.h>

#include <cerrno>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {

bool QueryPerformanceCounter(std::int64_t* count) noexcept {
  if (!count) return FailWith(kErrorInvalidParameter);
  timespec now{};
  if (::clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  *count = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  return true;
}

bool QueryPerformanceFrequency(std::int64_t* frequency) noexcept {
  // The rate is constant, so null is the only failure.
  if (!frequency) return FailWith(kErrorInvalidParameter);
  *frequency = 1000000000;
  return true;
}

}  // namespace zun::platform
