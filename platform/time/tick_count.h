// Millisecond tick counts of the monotonic clock (time since boot, never
// stepped by wall-clock changes).
#pragma once

#include <cstdint>

namespace zun::platform {

// Nanoseconds of CLOCK_MONOTONIC: the clock absolute waits are measured on
// (Event::WaitUntil). Does not wrap in practice.
std::uint64_t MonotonicNanoseconds() noexcept;

// Milliseconds of CLOCK_MONOTONIC. Does not wrap in practice.
std::uint64_t GetTickCount64() noexcept;

// The low 32 bits of GetTickCount64: wraps every 49.7 days, as callers of the
// 32-bit tick count expect.
std::uint32_t GetTickCount() noexcept;

}  // namespace zun::platform
