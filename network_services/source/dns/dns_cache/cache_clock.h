// The time the DNS cache lives by: the system time as a file time (100 ns
// units since 1601). Tests give the cache a clock of their own.
#pragma once

#include <cstdint>

namespace zun::network_services::dns {

class CacheClock {
 public:
  // How far CoarseNow may be behind Now: one second, far more than a tick.
  static constexpr std::uint64_t kCoarseLag = 10'000'000;

  virtual std::uint64_t Now() const noexcept = 0;
  // A cheaper reading, at most kCoarseLag behind Now and never ahead of it:
  // enough to tell that an entry lives well beyond this moment.
  virtual std::uint64_t CoarseNow() const noexcept { return Now(); }

 protected:
  ~CacheClock() = default;
};

// CLOCK_REALTIME as a file time; CLOCK_REALTIME_COARSE as the coarse one.
const CacheClock& SystemCacheClock() noexcept;

}  // namespace zun::network_services::dns
