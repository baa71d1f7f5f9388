#include "platform/time/tick_count.h"

#include <time.h>

namespace zun::platform {

std::uint64_t MonotonicNanoseconds() noexcept {
  timespec now{};
  // CLOCK_MONOTONIC cannot fail on Linux; a zeroed reading is the fallback.
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t GetTickCount64() noexcept { return MonotonicNanoseconds() / 1000000u; }

std::uint32_t GetTickCount() noexcept { return static_cast<std::uint32_t>(GetTickCount64()); }

}  // namespace zun::platform
