// Host date-times (10 ns units since 0001-01-01 UTC) and the system's times
// (seconds and nanoseconds since 1970-01-01 UTC).
#pragma once

#include <cstdint>

namespace zun::host {

struct SystemTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // below 1e9
};

// False when the host form cannot hold the time (before year 1 or too far
// ahead).
bool HostTimeFromSystem(const SystemTime& time, std::uint64_t* host_time) noexcept;
// Any host time has a system form.
SystemTime SystemTimeFromHost(std::uint64_t host_time) noexcept;

}  // namespace zun::host
