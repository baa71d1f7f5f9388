// What every scheduler test shares: a clock and generator under the test's
// control, instants written as calendar fields, and a guard that runs a test
// under a time zone.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zun/data_storage/date_time.h"
#include "zun/serialization/schedule_types.h"
#include "zun/source/scheduler/schedules/time_source.h"

namespace zun::scheduler::testing {

inline constexpr DateTime kSecond = datetime::DateTime::kTicksPerSecond;
inline constexpr DateTime kMinute = 60 * kSecond;
inline constexpr DateTime kHour = 60 * kMinute;
inline constexpr DateTime kDay = 24 * kHour;

// The UTC instant of the fields (month 1..12).
inline DateTime Utc(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                    std::uint16_t hour = 0, std::uint16_t minute = 0, std::uint16_t second = 0,
                    std::uint16_t millisecond = 0) {
  return datetime::DateTime::FromSystemTime(
             datetime::SystemTime{year, month, 0, day, hour, minute, second, millisecond})
      .value();
}

// Now is what the test sets (from any thread); Random() hands out `randoms`
// in turn (0 once they are used up) and counts the draws.
class FixedTimeSource final : public TimeSource {
 public:
  FixedTimeSource() = default;
  explicit FixedTimeSource(DateTime start) : now(start) {}

  DateTime Now() noexcept override { return now.load(); }
  std::uint32_t Random() noexcept override {
    std::lock_guard guard(lock_);
    const std::uint32_t r = draws < randoms.size() ? randoms[draws] : 0;
    ++draws;
    return r;
  }
  void Set(DateTime time) { now.store(time); }
  void Advance(DateTime by) { now.fetch_add(by); }

  std::atomic<DateTime> now{0};
  std::vector<std::uint32_t> randoms;
  std::size_t draws = 0;

 private:
  std::mutex lock_;
};

// Runs the scope under the zone `zone` and gives the process its own back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    Use(zone);
  }
  ~ZoneScope() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

  // Switches the zone inside the scope.
  static void Use(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

}  // namespace zun::scheduler::testing
