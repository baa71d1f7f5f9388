// The framework's monotonic clock: milliseconds that never run backwards,
// also across a wrap of the tick count it is read from, and the same clock at
// the nanoseconds its source resolves (for deadlines finer than a
// millisecond).
//
// The wrap handling is logic over a tick source, so that a source which
// wraps (a 32-bit tick count, a test's) is corrected: when a reading falls
// below the previous one with bit 31 of the previous one set and bit 31 of
// the new one clear, the source's period is added to the offset.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sync/critical_section.h"

namespace zun::platform {

class TickSource {
 public:
  // The tick count in 100-nanosecond units (milliseconds times 10000).
  virtual std::int64_t Ticks() noexcept = 0;
  // The largest value Ticks answers before it wraps to 0.
  virtual std::int64_t Maximum() const noexcept = 0;
  // The same reading in nanoseconds, for a source that resolves more than
  // 100-nanosecond units; it wraps where Ticks does.
  virtual std::int64_t Nanoseconds() noexcept { return Ticks() * kNanosecondsPerTick; }

  static constexpr std::int64_t kNanosecondsPerTick = 100;

 protected:
  ~TickSource() = default;
};

// CLOCK_MONOTONIC at nanoseconds (MonotonicNanoseconds: the clock of
// Event::WaitUntil); its maximum is the largest signed 64-bit value, so it
// never wraps in practice.
TickSource& SystemTickSource() noexcept;

class MonotonicClock {
 public:
  // Clock units per second: the clock counts milliseconds.
  static constexpr std::uint64_t kUnitsPerSecond = 1000;

  constexpr explicit MonotonicClock(TickSource& source) noexcept : source_(&source) {}
  MonotonicClock(const MonotonicClock&) = delete;
  MonotonicClock& operator=(const MonotonicClock&) = delete;

  // Milliseconds; any thread.
  std::uint64_t Now() noexcept;
  // The same clock in nanoseconds: Now() is NowNanoseconds() / 1000000.
  std::uint64_t NowNanoseconds() noexcept;

  static constexpr std::uint64_t kNanosecondsPerUnit = 1000000;

  // The process's clock over SystemTickSource.
  static MonotonicClock& Process() noexcept;

 private:
  TickSource* const source_;
  // Each reading is taken and stored under the section: a reading taken
  // before a wrap but stored after another thread's correction would
  // otherwise move the clock forward by a whole period.
  platform::CriticalSection lock_;
  std::uint64_t last_ = 0;
  std::uint64_t offset_ = 0;
};

}  // namespace zun::platform
