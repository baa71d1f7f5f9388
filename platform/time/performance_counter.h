// The high-resolution performance counter: CLOCK_MONOTONIC_RAW in
// nanoseconds, so its frequency is 1e9 counts per second. Not slewed by time
// synchronisation, never runs backwards.
#pragma once

#include <cstdint>

namespace zun::platform {

// Stores the current count and answers true; on failure answers false with
// the last error set and leaves *count as it was.
bool QueryPerformanceCounter(std::int64_t* count) noexcept;

// Stores the counts per second (1'000'000'000) and answers true.
bool QueryPerformanceFrequency(std::int64_t* frequency) noexcept;

}  // namespace zun::platform
