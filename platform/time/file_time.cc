/*
 * Converts POSIX clock readings to file times, clamping at both ends instead of wrapping. The two
 * clock readers share one conversion and differ only in the clock they ask.
 */
#include "platform/time/file_time.h"

#include <time.h>

#include <limits>

namespace zun::platform {

std::uint64_t FileTimeFromUnixTime(std::int64_t seconds, std::uint32_t nanoseconds) noexcept {
  constexpr std::int64_t kTicksPerSecond = 10000000;
  constexpr std::int64_t kEpochSeconds = kFileTimeOfUnixEpoch / kTicksPerSecond;  // 1601 -> 1970
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (nanoseconds > 999999999u) nanoseconds = 999999999u;
  if (seconds < -kEpochSeconds) return 0;
  // Must precede the addition below, whose signed overflow would be undefined.
  if (seconds > std::numeric_limits<std::int64_t>::max() - kEpochSeconds) return kMax;
  const auto since_1601 = static_cast<std::uint64_t>(seconds + kEpochSeconds);
  // Rounds down: 999 ns gives 9 units.
  const std::uint64_t sub_second = nanoseconds / 100u;
  // Dividing the limit tests the product without computing it, so nothing can wrap before the
  // clamp.
  if (since_1601 > (kMax - sub_second) / kTicksPerSecond) return kMax;
  return since_1601 * kTicksPerSecond + sub_second;
}

std::uint64_t GetSystemTimeAsFileTime() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return FileTimeFromUnixTime(now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec));
}

std::uint64_t GetCoarseSystemTimeAsFileTime() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return FileTimeFromUnixTime(now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec));
}

}  // namespace zun::platform
