/*
 * Converts between host time, an unsigned count, and signed system seconds plus nanoseconds. Both
 * directions pivot on the Unix epoch and keep the nanoseconds counting forward, also before 1970;
 * digits below one unit are dropped, so 123 ns comes back as 120.
 */
#include "host/objects/host_time.h"

#include <limits>

#include "zun/host/host_objects.h"

namespace zun::host {
namespace {

// 0001-01-01 to 1970-01-01: 719162 days.
constexpr std::uint64_t kUnixEpochSeconds = 62135596800u;
constexpr std::uint64_t kUnixEpoch = kUnixEpochSeconds * kHostTimeUnitsPerSecond;
constexpr std::uint32_t kNanosecondsPerUnit = 10;

}  // namespace

bool HostTimeFromSystem(const SystemTime& time, std::uint64_t* host_time) noexcept {
  const std::uint64_t fraction = time.nanoseconds / kNanosecondsPerUnit;
  if (time.seconds >= 0) {
    const auto seconds = static_cast<std::uint64_t>(time.seconds);
    // The limit is divided instead of the seconds multiplied, so the range test cannot itself
    // overflow.
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - kUnixEpoch - fraction;
    if (seconds > room / kHostTimeUnitsPerSecond) return false;
    *host_time = kUnixEpoch + seconds * kHostTimeUnitsPerSecond + fraction;
    return true;
  }
  // Negative seconds: -(s + 1) avoids negating the smallest value.
  const std::uint64_t back = static_cast<std::uint64_t>(-(time.seconds + 1)) + 1;
  if (back > kUnixEpochSeconds) return false;
  *host_time = kUnixEpoch - back * kHostTimeUnitsPerSecond + fraction;
  return true;
}

SystemTime SystemTimeFromHost(std::uint64_t host_time) noexcept {
  SystemTime time;
  if (host_time >= kUnixEpoch) {
    const std::uint64_t since = host_time - kUnixEpoch;
    time.seconds = static_cast<std::int64_t>(since / kHostTimeUnitsPerSecond);
    time.nanoseconds =
        static_cast<std::uint32_t>(since % kHostTimeUnitsPerSecond) * kNanosecondsPerUnit;
    return time;
  }
  const std::uint64_t before = kUnixEpoch - host_time;
  // Rounds up to whole seconds so the nanoseconds never go negative: for half a second before
  // 1970, before is 50,000,000 units, whole is 1, and the result is -1 s plus 500,000,000 ns.
  const std::uint64_t whole = (before + kHostTimeUnitsPerSecond - 1) / kHostTimeUnitsPerSecond;
  time.seconds = -static_cast<std::int64_t>(whole);
  time.nanoseconds =
      static_cast<std::uint32_t>(whole * kHostTimeUnitsPerSecond - before) * kNanosecondsPerUnit;
  return time;
}

}  // namespace zun::host
