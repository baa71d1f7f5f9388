#include "zun/source/scheduler/schedules/time_source.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>

#include "zun/data_storage/date_time.h"

namespace zun::scheduler {
namespace {

class SystemTime final : public TimeSource {
 public:
  SystemTime() noexcept
      : generator_(
            static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                       datetime::DateTime::Current().value())) {}

  DateTime Now() noexcept override { return datetime::DateTime::Current().value(); }

  std::uint32_t Random() noexcept override {
    std::lock_guard guard(lock_);
    // The generator's high bits: 31 bits of state, 15 kept.
    return static_cast<std::uint32_t>(generator_() >> 16);
  }

 private:
  std::mutex lock_;
  std::minstd_rand generator_;
};

}  // namespace

TimeSource& SystemTimeSource() noexcept {
  // Goes with the module: no schedule set outlives it, since the module
  // cannot be unloaded while one of its objects lives.
  static SystemTime source;
  return source;
}

}  // namespace zun::scheduler
