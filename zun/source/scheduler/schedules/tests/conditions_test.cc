#include <gtest/gtest.h>

#include "zun/source/scheduler/schedules/fire_rules.h"
#include "zun/source/scheduler/schedules/fire_time.h"
#include "zun/source/scheduler/schedules/tests/schedule_test_support.h"

namespace zun::scheduler {
namespace {

using testing::Utc;
using testing::ZoneScope;

constexpr std::uint32_t kEveryDay = 0x7FFFFFFF;

// 22:00 for four hours, every day.
ScheduleConditions Night() { return {79200, 14400, 0x7F, kEveryDay, 0, 0}; }

SecondsSchedule Utc1s(const ScheduleConditions& conditions) {
  SecondsSchedule s;
  s.periodInSeconds = 1;
  s.timeType = 1;
  s.conditions = conditions;
  return s;
}

TEST(Conditions, OnlyTheWindowsOwnDayCounts) {
  const SecondsSchedule s = Utc1s(Night());
  EXPECT_TRUE(MatchConditions(s, Utc(2026, 1, 5, 22)));
  EXPECT_TRUE(MatchConditions(s, Utc(2026, 1, 5, 23, 59, 59)));
  EXPECT_FALSE(MatchConditions(s, Utc(2026, 1, 5, 21, 59, 59)));
  // The part after midnight belongs to the day before: no match.
  EXPECT_FALSE(MatchConditions(s, Utc(2026, 1, 6, 1)));
  EXPECT_EQ(FindConditionsWindow(s.conditions, false, false, Utc(2026, 1, 6, 1)),
            Utc(2026, 1, 6, 22));
}

TEST(Conditions, WindowContainingOrFollowing) {
  ScheduleConditions c{36000, 3600, 0x01 | 0x10, kEveryDay, 0, 0};  // Monday, Friday 10-11
  // Inside: the window's own start, earlier than t.
  EXPECT_EQ(FindConditionsWindow(c, false, false, Utc(2026, 1, 5, 10, 30)), Utc(2026, 1, 5, 10));
  // After it on Monday: Friday.
  EXPECT_EQ(FindConditionsWindow(c, false, false, Utc(2026, 1, 5, 11)), Utc(2026, 1, 9, 10));
  EXPECT_EQ(FindConditionsWindow(c, false, false, Utc(2026, 1, 6, 9)), Utc(2026, 1, 9, 10));
  // Month days narrow it further: the 12th is a Monday.
  c.monthDays = 1u << 11;
  EXPECT_EQ(FindConditionsWindow(c, false, false, Utc(2026, 1, 5, 11)), Utc(2026, 1, 12, 10));
  // No allowed day within the search.
  c.monthDays = 0;
  EXPECT_EQ(FindConditionsWindow(c, false, false, Utc(2026, 1, 5)), kInvalidDateTime);
}

TEST(Conditions, DateRangeClampsTheWindow) {
  ScheduleConditions c{36000, 3600, 0x7F, kEveryDay, Utc(2026, 1, 5, 10, 20), Utc(2026, 1, 7, 12)};
  // Before the range: the range's start inside the first day's window.
  EXPECT_EQ(FindConditionsWindow(c, false, false, Utc(2026, 1, 1)), Utc(2026, 1, 5, 10, 20));
  // At or past the end: none.
  EXPECT_EQ(FindConditionsWindow(c, false, false, Utc(2026, 1, 7, 12)), kInvalidDateTime);
  EXPECT_EQ(FindConditionsWindow(c, false, false, Utc(2026, 1, 7, 10, 30)), Utc(2026, 1, 7, 10));
  // The 7th's window has ended and the 8th's lies past the range.
  EXPECT_EQ(FindConditionsWindow(c, false, false, Utc(2026, 1, 7, 11)), kInvalidDateTime);
  // The range ends before the day's window starts, and before every later one.
  c.scheduleTo = Utc(2026, 1, 7, 9);
  EXPECT_EQ(FindConditionsWindow(c, false, false, Utc(2026, 1, 7, 8)), kInvalidDateTime);
  // Counted from day starts the range ends at 00:00 of the 7th, and starts
  // at 00:00 of the 5th.
  c.scheduleTo = Utc(2026, 1, 7, 12);
  EXPECT_EQ(FindConditionsWindow(c, false, true, Utc(2026, 1, 7, 8)), kInvalidDateTime);
  EXPECT_EQ(FindConditionsWindow(c, false, true, Utc(2026, 1, 6, 8)), Utc(2026, 1, 6, 10));
  EXPECT_EQ(FindConditionsWindow(c, false, true, Utc(2026, 1, 1)), Utc(2026, 1, 5, 10));
}

TEST(Conditions, LocalWindowsFollowTheZone) {
  ZoneScope zone("Europe/Berlin");
  const ScheduleConditions c{36000, 3600, 0x7F, kEveryDay, 0, 0};
  EXPECT_EQ(FindConditionsWindow(c, true, false, Utc(2026, 1, 5, 12)), Utc(2026, 1, 6, 9));
  EXPECT_EQ(FindConditionsWindow(c, true, false, Utc(2026, 3, 28, 12)), Utc(2026, 3, 29, 8));
  SecondsSchedule s = Utc1s(c);
  s.timeType = 0;
  EXPECT_TRUE(MatchConditions(s, Utc(2026, 7, 1, 8)));
  EXPECT_FALSE(MatchConditions(s, Utc(2026, 7, 1, 9)));
}

TEST(Conditions, WindowStartOfADayOrMoreHasNoInstant) {
  const ScheduleConditions c{86400, 60, 0x7F, kEveryDay, 0, 0};
  EXPECT_EQ(FindConditionsWindow(c, false, false, Utc(2026, 1, 5)), kInvalidDateTime);
  EXPECT_FALSE(MatchConditions(Utc1s(c), Utc(2026, 1, 6)));
}

struct AdjustCase {
  const char* name;
  ScheduleConditions conditions;
  DateTime t;
  result_t result;
  DateTime adjusted;
};

TEST(Conditions, AdjustTimeToConditions) {
  const ScheduleConditions night = Night();
  ScheduleConditions ending = night;
  ending.scheduleTo = Utc(2026, 1, 6);
  ScheduleConditions no_days = night;
  no_days.weekDays = 0;
  ScheduleConditions ignored{0, 0, 0, 0, Utc(2027, 1, 1), Utc(2026, 1, 1)};
  const AdjustCase kCases[] = {
      {"not active", ignored, Utc(2026, 1, 5, 12), results::kOk, Utc(2026, 1, 5, 12)},
      {"inside", night, Utc(2026, 1, 5, 23), results::kOk, Utc(2026, 1, 5, 23)},
      {"before", night, Utc(2026, 1, 5, 12), results::kFalse, Utc(2026, 1, 5, 22)},
      {"after midnight", night, Utc(2026, 1, 6, 1), results::kFalse, Utc(2026, 1, 6, 22)},
      {"at the end", ending, Utc(2026, 1, 6), results::kNotMatched, 0},
      {"window past the end", ending, Utc(2026, 1, 5, 23), results::kOk, Utc(2026, 1, 5, 23)},
      {"no window", no_days, Utc(2026, 1, 5), results::kNotMatched, 0},
  };
  for (const AdjustCase& c : kCases) {
    DateTime adjusted = 0;
    EXPECT_EQ(AdjustTimeToConditions(c.conditions, c.t, &adjusted), c.result) << c.name;
    EXPECT_EQ(adjusted, c.adjusted) << c.name;
  }
  EXPECT_EQ(AdjustTimeToConditions(night, Utc(2026, 1, 5), nullptr), results::kInvalidArgument);
}

}  // namespace
}  // namespace zun::scheduler
