/*
 * Fixes the exact text of receiver ids, instants and schedule records by comparing whole strings,
 * so that even a changed blank or bracket fails a test. Each record is built in the fixture's
 * counting allocator, printed, and released before TearDown looks at the block count. The local
 * times hold only while a ZoneScope for Europe/Berlin is alive: that zone is one hour ahead of UTC
 * in January and two in July.
 */
#include "zun/source/scheduler/schedules/schedule_text.h"

#include <gtest/gtest.h>

#include "zun/source/scheduler/schedules/tests/schedule_test_support.h"

namespace zun::scheduler {
namespace {

using testing::MakeRecord;
using testing::Utc;
using testing::ZoneScope;

TEST(ScheduleText, ReceiverIdIsBracedUpperCaseHexInMemoryOrder) {
  EXPECT_EQ(ReceiverIdText(ReceiverId{}), "{00000000-0000-0000-0000-000000000000}");
  ReceiverId id;
  // Byte i becomes i * 0x11, from 0x00 up to 0xFF, so no two bytes are equal and a group printed
  // in another byte order would show.
  for (int i = 0; i < 16; ++i) id.bytes[i] = static_cast<std::uint8_t>(i * 0x11);
  // The other bytes have two equal digits; 0xFE is the one that shows the high digit comes first.
  id.bytes[15] = 0xFE;
  EXPECT_EQ(ReceiverIdText(id), "{00112233-4455-6677-8899-AABBCCDDEEFE}");
}

TEST(ScheduleText, DateTimeInUtcAndLocalTime) {
  ZoneScope zone("Europe/Berlin");
  // One-digit fields make the padding visible: the day stays "5", month, hour, minute and second
  // get two digits, and the 4 milliseconds become "004".
  const DateTime t = Utc(2026, 1, 5, 7, 3, 9, 4);
  EXPECT_EQ(DateTimeText(t, true), "5.01.2026 07:03:09.004 GMT");
  // Local time has no zone word, only the blank.
  EXPECT_EQ(DateTimeText(t, false), "5.01.2026 08:03:09.004 ");
  // 22:30 UTC plus two hours of summer time is 00:30 on the next day, so the date must be
  // converted along with the hour.
  EXPECT_EQ(DateTimeText(Utc(2026, 7, 15, 22, 30, 0, 120), false), "16.07.2026 00:30:00.120 ");
  // Zero stands for an instant that was not set and is printed as words under both flags; the
  // invalid value has words of its own.
  EXPECT_EQ(DateTimeText(0, true), "<not set>");
  EXPECT_EQ(DateTimeText(0, false), "<not set>");
  EXPECT_EQ(DateTimeText(kInvalidDateTime, true), "<not valid>");
}

TEST(ScheduleText, FireTimeIsUtcAndNamesTheInvalidValue) {
  ZoneScope zone("Europe/Berlin");
  // In Berlin this instant already belongs to 1 January 2027, so a conversion to local time would
  // change every part of the date.
  EXPECT_EQ(FireTimeText(Utc(2026, 12, 31, 23, 59, 59, 999)), "31.12.2026 23:59:59.999 GMT");
  EXPECT_EQ(FireTimeText(kInvalidDateTime), "<not valid>");
}

class ScheduleTextOfKinds : public ::testing::Test {
 protected:
  // Runs after the test body has returned and its records are gone, so a block still counted here
  // was leaked.
  void TearDown() override { EXPECT_EQ(allocator_.live_blocks(), 0); }

  // As a fixture member it outlives the records of the test body, which give their memory back to
  // it.
  zun::testing::TestAllocator allocator_;
  ZoneScope zone_{"Europe/Berlin"};
};

TEST_F(ScheduleTextOfKinds, EachKindWithItsCommonPart) {
  // What a record with untouched base fields prints. A window duration of 0 is what turns the
  // conditions into "<not set>".
  const char* const kCommon =
      "{flags: 0x0, count: 0, postpone: 0, time type: 0, conditions: <not set>}";
  EXPECT_EQ(ScheduleText(MakeRecord<WeeklySchedule>(&allocator_,
                                                    [](WeeklySchedule& s) {
                                                      s.weekDays = 0x1f;
                                                      // 36000 / 3600 = 10 hours with nothing left over;
                                                      // the parts of a time of day are printed without
                                                      // padding.
                                                      s.timeOfDay = 36000;
                                                    })),
            std::string("WeeklySchedule{week days: 0x1fdays, time: 10:0:0 ") + kCommon + "}");
  EXPECT_EQ(ScheduleText(MakeRecord<SecondsSchedule>(
                &allocator_, [](SecondsSchedule& s) { s.periodInSeconds = 60; })),
            std::string("SecondsSchedule{period: 60sec. ") + kCommon + "}");
  // Hours are not reduced to a day.
  EXPECT_EQ(ScheduleText(MakeRecord<DailySchedule>(&allocator_,
                                                   [](DailySchedule& s) {
                                                     s.periodInDays = 2;
                                                     // 90000 = 25 * 3600. ValidateSchedule refuses such a
                                                     // time of day, but the text is made without that
                                                     // check.
                                                     s.timeOfDay = 90000;
                                                   })),
            std::string("DailySchedule{period: 2days, time: 25:0:0 ") + kCommon + "}");
  EXPECT_EQ(
      ScheduleText(MakeRecord<MonthlySchedule>(&allocator_,
                                               [](MonthlySchedule& s) {
                                                 // Bits 0 and 30, the lowest and the highest that
                                                 // ValidateSchedule counts in a month mask.
                                                 s.monthDays = 0x40000001;
                                                 // 3661 = 3600 + 60 + 1, one of each unit.
                                                 s.timeOfDay = 3661;
                                               })),
      std::string("MonthlySchedule{month days: 0x40000001days, time: 1:1:1 ") + kCommon + "}");
  EXPECT_EQ(ScheduleText(MakeRecord<OnStartSchedule>(
                &allocator_, [](OnStartSchedule& s) { s.delayInSeconds = 5; })),
            std::string("OnStartSchedule{delay: 5sec. ") + kCommon + "}");
}

// Both records hold the same instant, so the hour shows which form was chosen: type 0 prints the
// local 08:03, type 2 the 07:03 of UTC.
TEST_F(ScheduleTextOfKinds, ExactTimeFollowsTheTimeType) {
  auto make = [&](std::uint32_t time_type) {
    return MakeRecord<ExactTimeSchedule>(&allocator_, [=](ExactTimeSchedule& s) {
      s.exactTime = Utc(2026, 1, 5, 7, 3, 9, 4);
      s.timeType = time_type;
    });
  };
  // The local form's own blank and the separator make two.
  EXPECT_EQ(ScheduleText(make(0)),
            "ExactTimeSchedule{exact time: 5.01.2026 08:03:09.004  {flags: 0x0, count: 0, "
            "postpone: 0, time type: 0, conditions: <not set>}}");
  EXPECT_EQ(ScheduleText(make(2)),
            "ExactTimeSchedule{exact time: 5.01.2026 07:03:09.004 GMT {flags: 0x0, count: 0, "
            "postpone: 0, time type: 2, conditions: <not set>}}");
}

TEST_F(ScheduleTextOfKinds, CommonPartWithConditions) {
  auto text = MakeRecord<SecondsSchedule>(&allocator_, [](SecondsSchedule& s) {
    s.periodInSeconds = 1;
    s.flags = 0x1b;
    s.executionCount = 3;
    s.postponeTime = 5000;
    s.timeType = 0xFFFFFFFF;  // any non-zero value is UTC; printed signed
    // The values follow the order in which they are printed: from, duration, week days, month
    // days, from date, to date. The last one stays 0 to show that each date is judged by itself.
    s.conditions = {79200, 14400, 0x41, 0x7FFFFFFF, Utc(2026, 1, 5, 7, 3, 9, 4), 0};
  });
  EXPECT_EQ(ScheduleText(text),
            "SecondsSchedule{period: 1sec. {flags: 0x1b, count: 3, postpone: 5000, time type: -1, "
            "conditions: {from: 79200, duration: 14400, week days: 0x41, month days: 0x7fffffff, "
            "from date: 5.01.2026 07:03:09.004 GMT, to date: <not set>}}}");
  // In local time the dates lose the zone word.
  auto local = MakeRecord<SecondsSchedule>(&allocator_, [](SecondsSchedule& s) {
    s.periodInSeconds = 1;
    // Here the start date is the open one. 10:00 UTC on 1 July prints as 12:00 in Berlin.
    s.conditions = {0, 60, 0x7F, 1, 0, Utc(2026, 7, 1, 10)};
  });
  EXPECT_EQ(ScheduleText(local),
            "SecondsSchedule{period: 1sec. {flags: 0x0, count: 0, postpone: 0, time type: 0, "
            "conditions: {from: 0, duration: 60, week days: 0x7f, month days: 0x1, from date: "
            "<not set>, to date: 1.07.2026 12:00:00.000 }}}");
}

TEST_F(ScheduleTextOfKinds, ZeroDurationHidesEveryOtherConditionField) {
  auto record = MakeRecord<OnStartSchedule>(&allocator_, [](OnStartSchedule& s) {
    // The window start and both dates are set, yet the duration of 0 switches the conditions off
    // as a whole. ValidateSchedule and CheckFiredScheduleConditions read a zero duration the same
    // way.
    s.conditions = {100, 0, 0, 0, Utc(2026, 1, 1), Utc(2027, 1, 1)};
  });
  EXPECT_EQ(ScheduleText(record),
            "OnStartSchedule{delay: 0sec. {flags: 0x0, count: 0, postpone: 0, time type: 0, "
            "conditions: <not set>}}");
}

TEST_F(ScheduleTextOfKinds, OtherKindsPrintTheCommonPartOnly) {
  // A bare ScheduleBase has no rule to print but does have the base fields, so its flags still
  // appear.
  auto bare = MakeRecord<ScheduleBase>(&allocator_, [](ScheduleBase& s) { s.flags = 4; });
  EXPECT_EQ(ScheduleText(bare),
            "<unknown schedule type>{flags: 0x4, count: 0, postpone: 0, time type: 0, "
            "conditions: <not set>}");
  // A record that is no schedule at all is never read as one.
  auto foreign = MakeRecord<ScheduleConditions>(&allocator_);
  EXPECT_EQ(ScheduleText(foreign), "<unknown schedule type>");
  // An empty pointer has no descriptor to ask for a kind, and must give the same words instead of
  // being followed.
  EXPECT_EQ(ScheduleText(AnyObjectPtr()), "<unknown schedule type>");
}

}  // namespace
}  // namespace zun::scheduler
