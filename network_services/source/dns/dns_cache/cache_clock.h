// The time the DNS cache lives by: the system time as a file time (100 ns
// units since 1601). Tests give the cache a clock of their own.
#pragma once

#include <cstdint>

namespace zun::network_services::dns {

class CacheClock {
 public:
  virtual std::uint64_t Now() const noexcept = 0;

 protected:
  ~CacheClock() = default;
};

// CLOCK_REALTIME as a file time.
const CacheClock& SystemCacheClock() noexcept;

}  // namespace zun::network_services::dns
