/*
 * Supplies one stateless clock over the platform's system time, shared by reference; constinit
 * sets it up before any dynamic initialisation, so even static objects can use it.
 */
#include "network_services/source/dns/dns_cache/cache_clock.h"

#include "platform/time/file_time.h"

namespace zun::network_services::dns {
namespace {

class SystemClock final : public CacheClock {
 public:
  std::uint64_t Now() const noexcept override { return platform::GetSystemTimeAsFileTime(); }
  std::uint64_t CoarseNow() const noexcept override {
    return platform::GetCoarseSystemTimeAsFileTime();
  }
};

constinit const SystemClock kSystemClock;

}  // namespace

const CacheClock& SystemCacheClock() noexcept { return kSystemClock; }

}  // namespace zun::network_services::dns
