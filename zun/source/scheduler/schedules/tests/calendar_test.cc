#include "zun/source/scheduler/schedules/calendar.h"

#include <gtest/gtest.h>

#include "zun/source/scheduler/schedules/tests/schedule_test_support.h"

namespace zun::scheduler::calendar {
namespace {

using testing::kHour;
using testing::Utc;
using testing::ZoneScope;

constexpr std::uint8_t kMonday = 0x01, kSaturday = 0x20, kSunday = 0x40;
constexpr std::uint32_t kEveryDay = 0x7FFFFFFF;

TEST(Calendar, BreaksAnInstantInUtcAndInLocalTime) {
  ZoneScope zone("Europe/Berlin");
  Fields f;
  ASSERT_TRUE(Break(Utc(2026, 1, 5, 23, 30, 15, 999), false, &f));
  EXPECT_EQ(f.date, (Date{2026, 1, 5, kMonday}));
  EXPECT_EQ(f.time_of_day, 23 * 3600u + 30 * 60 + 15);  // milliseconds dropped
  // An hour east of Greenwich in winter: already Tuesday.
  ASSERT_TRUE(Break(Utc(2026, 1, 5, 23, 30, 15), true, &f));
  EXPECT_EQ(f.date, (Date{2026, 1, 6, 0x02}));
  EXPECT_EQ(f.time_of_day, 30 * 60u + 15);
  // Two hours in summer.
  ASSERT_TRUE(Break(Utc(2026, 5, 30, 22, 0, 0), true, &f));
  EXPECT_EQ(f.date, (Date{2026, 5, 31, kSunday}));
  EXPECT_EQ(f.time_of_day, 0u);
  EXPECT_FALSE(Break(kInvalidDateTime, false, &f));
}

TEST(Calendar, MakesInstantsFromLocalFieldsAroundOffsetChanges) {
  ZoneScope zone("Europe/Berlin");
  const Date spring{2026, 3, 29, kSunday}, autumn{2026, 10, 25, kSunday};
  // Plain winter and summer days.
  EXPECT_EQ(MakeInstant({2026, 1, 5, kMonday}, 36000, true), Utc(2026, 1, 5, 9));
  EXPECT_EQ(MakeInstant({2026, 7, 1, 0x04}, 36000, true), Utc(2026, 7, 1, 8));
  // The day the clock jumps from 02:00 to 03:00 (01:00 UTC).
  EXPECT_EQ(MakeInstant(spring, 1 * 3600 + 59 * 60, true), Utc(2026, 3, 29, 0, 59));
  EXPECT_EQ(MakeInstant(spring, 2 * 3600 + 30 * 60, true), Utc(2026, 3, 29, 1, 30));  // 03:30
  EXPECT_EQ(MakeInstant(spring, 3 * 3600, true), Utc(2026, 3, 29, 1, 0));
  EXPECT_EQ(MakeInstant(spring, 10 * 3600, true), Utc(2026, 3, 29, 8));
  // The day the clock goes back from 03:00 to 02:00 (01:00 UTC): 02:30 is
  // shown twice, the first time counts.
  EXPECT_EQ(MakeInstant(autumn, 1 * 3600 + 30 * 60, true), Utc(2026, 10, 24, 23, 30));
  EXPECT_EQ(MakeInstant(autumn, 2 * 3600 + 30 * 60, true), Utc(2026, 10, 25, 0, 30));
  EXPECT_EQ(MakeInstant(autumn, 3 * 3600, true), Utc(2026, 10, 25, 2));
  // The days around them are plain.
  EXPECT_EQ(MakeInstant({2026, 3, 28, kSaturday}, 2 * 3600 + 30 * 60, true),
            Utc(2026, 3, 28, 1, 30));
  EXPECT_EQ(MakeInstant({2026, 10, 24, kSaturday}, 2 * 3600 + 30 * 60, true),
            Utc(2026, 10, 24, 0, 30));
  // UTC fields are taken as they are.
  EXPECT_EQ(MakeInstant(spring, 2 * 3600 + 30 * 60, false), Utc(2026, 3, 29, 2, 30));
}

TEST(Calendar, FieldsWithoutAnInstant) {
  EXPECT_EQ(MakeInstant({2026, 1, 5, kMonday}, 86400, false), kInvalidDateTime);
  EXPECT_EQ(MakeInstant({2026, 2, 29, kSunday}, 0, false), kInvalidDateTime);
  EXPECT_EQ(MakeInstant({2026, 13, 1, kSunday}, 0, false), kInvalidDateTime);
  EXPECT_EQ(MakeInstant({1600, 12, 31, kSunday}, 0, false), kInvalidDateTime);
  EXPECT_EQ(MakeInstant({2024, 2, 29, 0x08}, 86399, false), Utc(2024, 2, 29, 23, 59, 59));
}

struct StepCase {
  Date from;
  std::uint32_t month_mask;
  std::uint8_t week_mask;
  bool found;
  Date to;
};

TEST(Calendar, StepsToTheNextAllowedDay) {
  const StepCase kCases[] = {
      // The next day, across a month, a year and the Sunday-to-Monday wrap.
      {{2026, 1, 31, kSaturday}, kEveryDay, 0x7F, true, {2026, 2, 1, kSunday}},
      {{2026, 12, 31, 0x08}, kEveryDay, 0x7F, true, {2027, 1, 1, 0x10}},
      {{2026, 1, 4, kSunday}, kEveryDay, kMonday, true, {2026, 1, 5, kMonday}},
      // Never the given day itself.
      {{2026, 1, 5, kMonday}, kEveryDay, kMonday, true, {2026, 1, 12, kMonday}},
      // February has no 30th; a leap year has a 29th.
      {{2026, 2, 3, 0x02}, 1u << 29, 0x7F, true, {2026, 3, 30, kMonday}},
      {{2024, 2, 28, 0x04}, 1u << 28, 0x7F, true, {2024, 2, 29, 0x08}},
      {{2026, 4, 1, 0x04}, 1u << 30, 0x7F, true, {2026, 5, 31, kSunday}},
      // A 31st on a Sunday.
      {{2026, 1, 1, 0x08}, 1u << 30, kSunday, true, {2026, 5, 31, kSunday}},
      {{2026, 1, 1, 0x08}, kEveryDay, 0, false, {}},
  };
  for (const StepCase& c : kCases) {
    Date date = c.from;
    EXPECT_EQ(StepToAllowedDay(&date, c.month_mask, c.week_mask), c.found)
        << c.from.year << "-" << int(c.from.month) << "-" << int(c.from.day);
    if (c.found) {
      EXPECT_EQ(date, c.to) << c.to.year << "-" << int(c.to.month) << "-" << int(c.to.day);
    }
  }
}

TEST(Calendar, StepsNoFurtherThan367Days) {
  // A 29th that is a Wednesday: 2026-07-29, then not before 2027-09-29,
  // 427 days later.
  Date date{2026, 7, 29, 0x04};
  EXPECT_FALSE(StepToAllowedDay(&date, 1u << 28, 0x04));
  date = {2026, 9, 28, kMonday};  // 366 days before it
  ASSERT_TRUE(StepToAllowedDay(&date, 1u << 28, 0x04));
  EXPECT_EQ(date, (Date{2027, 9, 29, 0x04}));
}

TEST(Calendar, DayStartAndOffsets) {
  EXPECT_EQ(DayStartUtc(Utc(2026, 1, 5, 23, 59, 59, 999)), Utc(2026, 1, 5));
  EXPECT_EQ(DayStartUtc(Utc(2026, 1, 5)), Utc(2026, 1, 5));
  ZoneScope zone("Europe/Berlin");
  EXPECT_EQ(LocalOffsetTicks(Utc(2026, 1, 5)), static_cast<std::int64_t>(kHour));
  EXPECT_EQ(LocalOffsetTicks(Utc(2026, 3, 29, 1)), static_cast<std::int64_t>(2 * kHour));
}

}  // namespace
}  // namespace zun::scheduler::calendar
