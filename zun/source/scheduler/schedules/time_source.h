// Where the schedule set and the fire-time rules read the time and draw the
// random postponements: the system clock and a seeded generator in the
// service, fixed values in tests.
#pragma once

#include <cstdint>

#include "zun/serialization/schedule_types.h"

namespace zun::scheduler {

class TimeSource {
 public:
  // The current instant, UTC.
  virtual DateTime Now() noexcept = 0;
  // A pseudo-random integer from 0 to 32767.
  virtual std::uint32_t Random() noexcept = 0;

 protected:
  ~TimeSource() = default;
};

// The system clock and a generator seeded once per process. Thread-safe.
TimeSource& SystemTimeSource() noexcept;

}  // namespace zun::scheduler
