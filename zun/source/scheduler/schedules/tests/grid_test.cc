#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "zun/source/scheduler/schedules/fire_rules.h"
#include "zun/source/scheduler/schedules/tests/schedule_test_support.h"

namespace zun::scheduler {
namespace {

using testing::kDay;
using testing::kHour;
using testing::kMinute;
using testing::kSecond;
using testing::Utc;
using testing::ZoneScope;

constexpr std::uint32_t kEveryDay = 0x7FFFFFFF;

TEST(GridAfter, FirstGridPointStrictlyAfterTheReference) {
  const DateTime anchor = Utc(2026, 1, 5, 10);
  const DateTime now = Utc(2026, 1, 6);
  EXPECT_EQ(GridAfter(Utc(2026, 1, 5, 10, 5, 30), anchor, 60 * kSecond, now),
            Utc(2026, 1, 5, 10, 6));
  EXPECT_EQ(GridAfter(Utc(2026, 1, 5, 10, 6), anchor, 60 * kSecond, now), Utc(2026, 1, 5, 10, 7));
  EXPECT_EQ(GridAfter(anchor, anchor, 60 * kSecond, now), Utc(2026, 1, 5, 10, 1));
  // The reference's fraction of a second is carried.
  EXPECT_EQ(GridAfter(Utc(2026, 1, 5, 10, 5, 30, 250), anchor, 60 * kSecond, now),
            Utc(2026, 1, 5, 10, 6, 0, 250));
  // Before the anchor has come, or without a reference: the anchor's first
  // period.
  EXPECT_EQ(GridAfter(Utc(2026, 1, 5, 10, 5), anchor, 60 * kSecond, Utc(2026, 1, 5, 9)),
            Utc(2026, 1, 5, 10, 1));
  EXPECT_EQ(GridAfter(kInvalidDateTime, anchor, 60 * kSecond, now), Utc(2026, 1, 5, 10, 1));
}

TEST(GridAfter, ReferenceBeforeTheAnchorGetsTheGridPointAfterIt) {
  // A last delivery of an earlier run, before this run's anchor: the grid
  // reaches back, and the next point after the delivery is one period on.
  const DateTime anchor = Utc(2026, 1, 5, 9);
  const DateTime now = Utc(2026, 1, 5, 12);
  EXPECT_EQ(GridAfter(Utc(2026, 1, 4, 10, 0, 0, 500), anchor, kHour, now),
            Utc(2026, 1, 4, 11, 0, 0, 500));
  EXPECT_EQ(GridAfter(anchor - 10 * kSecond, anchor, 60 * kSecond, now), anchor);
  EXPECT_EQ(GridAfter(anchor - 120 * kSecond, anchor, 60 * kSecond, now), anchor - 60 * kSecond);
}

// The jump over spans without a window must land where the plain walk does.
struct WalkCase {
  const char* name;
  const char* zone;
  std::uint32_t time_type;
  ScheduleConditions conditions;
  DateTime first;
  std::uint64_t period;
  DateTime limit;
  DateTime expected;  // by hand
};

ScheduleConditions Window(std::uint32_t from, std::uint32_t duration, std::uint8_t week,
                          std::uint32_t month) {
  return {from, duration, week, month, 0, 0};
}

SecondsSchedule With(const ScheduleConditions& conditions, std::uint32_t time_type) {
  SecondsSchedule s;
  s.periodInSeconds = 1;
  s.timeType = time_type;
  s.conditions = conditions;
  return s;
}

TEST(FirstMatchOnGrid, AgreesWithTheWalkOnATableOfCases) {
  const DateTime jan5 = Utc(2026, 1, 5);
  const WalkCase kCases[] = {
      {"night window, 1 s, from the morning", "UTC", 1, Window(79200, 14400, 0x7F, kEveryDay),
       Utc(2026, 1, 5, 10, 0, 0, 300), kSecond, jan5 + 2 * kDay, Utc(2026, 1, 5, 22, 0, 0, 300)},
      {"after midnight is not the window", "UTC", 1, Window(79200, 14400, 0x7F, kEveryDay),
       Utc(2026, 1, 6, 1), kSecond, jan5 + 2 * kDay, Utc(2026, 1, 6, 22)},
      {"inside already", "UTC", 1, Window(36000, 600, 0x7F, kEveryDay), Utc(2026, 1, 5, 10, 5),
       7 * kSecond, jan5 + kDay, Utc(2026, 1, 5, 10, 5)},
      {"7 s grid, 3 s window", "UTC", 1, Window(46805, 3, 0x7F, kEveryDay), jan5, 7 * kSecond,
       jan5 + 30 * kDay, 0},
      {"10 s grid never hits a 5 s window at :03", "UTC", 1, Window(36003, 5, 0x7F, kEveryDay),
       jan5, 10 * kSecond, jan5 + 3 * kDay, kInvalidDateTime},
      {"only Sundays", "UTC", 1, Window(0, 60, 0x40, kEveryDay), jan5, 13 * kSecond,
       jan5 + 20 * kDay, 0},
      {"only a 31st that is a Sunday", "UTC", 1, Window(43200, 3600, 0x40, 1u << 30), jan5,
       97 * kSecond, jan5 + 367 * kDay, 0},
      {"limit before the window", "UTC", 1, Window(79200, 60, 0x7F, kEveryDay), jan5, kSecond,
       Utc(2026, 1, 5, 22), kInvalidDateTime},
      {"no allowed day", "UTC", 1, Window(0, 60, 0, kEveryDay), jan5, kMinute, jan5 + 2 * kDay,
       kInvalidDateTime},
      {"local window", "Europe/Berlin", 0, Window(36000, 60, 0x7F, kEveryDay), jan5, kSecond,
       jan5 + 2 * kDay, Utc(2026, 1, 5, 9)},
      // 02:30-03:30 on the day the clock jumps from 02:00 to 03:00: only
      // 03:00-03:30 is shown, from 01:00 UTC.
      {"window partly skipped", "Europe/Berlin", 0, Window(9000, 3600, 0x7F, kEveryDay),
       Utc(2026, 3, 28, 12), kMinute, Utc(2026, 3, 31), Utc(2026, 3, 29, 1)},
      // 02:00-02:15 on the day the clock goes back from 03:00 to 02:00: after
      // the first pass the window comes again at 01:00 UTC.
      {"window shown twice", "Europe/Berlin", 0, Window(7200, 900, 0x7F, kEveryDay),
       Utc(2026, 10, 25, 0, 20), kMinute, Utc(2026, 10, 28), Utc(2026, 10, 25, 1)},
      {"first pass of the window shown twice", "Europe/Berlin", 0,
       Window(7200, 900, 0x7F, kEveryDay), Utc(2026, 10, 24, 12), kMinute, Utc(2026, 10, 28),
       Utc(2026, 10, 25, 0)},
      {"local Sundays across the change", "Europe/Berlin", 0, Window(82800, 60, 0x40, kEveryDay),
       Utc(2026, 3, 20), 13 * kSecond, Utc(2026, 4, 10), 0},
  };
  for (const WalkCase& c : kCases) {
    ZoneScope zone(c.zone);
    const SecondsSchedule s = With(c.conditions, c.time_type);
    const DateTime walked = detail::WalkToMatch(s, c.first, c.period, c.limit);
    EXPECT_EQ(FirstMatchOnGrid(s, c.first, c.period, c.limit), walked) << c.name;
    if (c.expected != 0) {
      EXPECT_EQ(walked, c.expected) << c.name;
    }
  }
}

// A fixed pseudo-random sweep: periods, windows, masks and starts of all
// kinds, in UTC and in local time across both changes of the year.
TEST(FirstMatchOnGrid, AgreesWithTheWalkOnASweep) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&](std::uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  const DateTime year = Utc(2026, 1, 1);
  int cases = 0, found = 0;
  struct Zone {
    const char* name;
    DateTime spring, autumn;  // the day before each change
  };
  const Zone kZones[] = {{"UTC", Utc(2026, 3, 28), Utc(2026, 10, 24)},
                         {"Europe/Berlin", Utc(2026, 3, 28), Utc(2026, 10, 24)},
                         {"America/New_York", Utc(2026, 3, 7), Utc(2026, 10, 31)}};
  for (const Zone& z : kZones) {
    const char* zone = z.name;
    ZoneScope scope(zone);
    const int count = 400;
    for (int i = 0; i < count; ++i) {
      // Half of the cases start the day before a change of the year, with
      // windows in the small hours where the clock jumps.
      const bool near_change = next(2) != 0;
      ScheduleConditions c;
      c.from = static_cast<std::uint32_t>(near_change ? next(5 * 3600) : next(86400));
      c.duration = static_cast<std::uint32_t>(1 + next(next(2) ? 600 : 20000));
      c.weekDays = static_cast<std::uint8_t>(next(3) ? 0x7F : 1 + next(0x7F));
      c.monthDays = next(4) ? kEveryDay : static_cast<std::uint32_t>(1 + next(0x7FFFFFFF));
      const std::uint64_t period = (1 + next(next(2) ? 90 : 5000)) * kSecond;
      const DateTime around = !near_change ? year + next(365) * kDay
                              : next(2)    ? z.spring
                                           : z.autumn;
      const DateTime first = around + next(kDay / kSecond) * kSecond + next(1000) * 10000;
      const std::uint64_t steps = zone[0] == 'U' ? 20000 : 4000;
      const DateTime limit = first + steps * period;
      const SecondsSchedule s = With(c, zone[0] == 'U' ? 1 : 0);
      const DateTime walked = detail::WalkToMatch(s, first, period, limit);
      ASSERT_EQ(FirstMatchOnGrid(s, first, period, limit), walked)
          << zone << " case " << i << ": from " << c.from << " duration " << c.duration << " week "
          << int(c.weekDays) << " month " << c.monthDays << " period " << period / kSecond
          << " first " << first;
      ++cases;
      if (walked != kInvalidDateTime) ++found;
    }
  }
  // The sweep is only worth something when both answers occur often.
  EXPECT_GT(found, cases / 4);
  EXPECT_LT(found, cases);
}

}  // namespace
}  // namespace zun::scheduler
