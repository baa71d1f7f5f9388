// Windows file times: 100-nanosecond intervals since 1601-01-01 00:00 UTC.
#pragma once

#include <cstdint>

namespace zun::platform {

// File time of the Unix epoch (1970-01-01 00:00 UTC).
inline constexpr std::uint64_t kFileTimeOfUnixEpoch = 116444736000000000ull;

// The file time of a POSIX time (seconds since the Unix epoch and the
// nanoseconds within that second, 0..999'999'999). A time before 1601 answers
// 0; one past the 64-bit range answers the largest value.
std::uint64_t FileTimeFromUnixTime(std::int64_t seconds, std::uint32_t nanoseconds) noexcept;

// The current system time (CLOCK_REALTIME) as a file time.
std::uint64_t GetSystemTimeAsFileTime() noexcept;

// The system time of the kernel's last tick (CLOCK_REALTIME_COARSE) as a file
// time: cheaper to read, never ahead of GetSystemTimeAsFileTime and behind it
// by at most a tick or so.
std::uint64_t GetCoarseSystemTimeAsFileTime() noexcept;

}  // namespace zun::platform
