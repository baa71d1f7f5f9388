/*
 * Runs ComputeNextFireTime on one schedule slot at a time and compares the slot's times and marks,
 * and the state of the set around it, with instants written out by hand. Small builder functions
 * describe a schedule record as a deferred Maker, so a table row can hold it before an allocator
 * exists. The main test walks that table: for each row it sets the zone and the fixed clock,
 * builds the record, computes once and checks the result by outcome. Further tests cover the trace
 * lines, the set's nearest fire time across several slots and the number of clock readings. The
 * fixture shares one allocator between the records of a test and expects no live block at the end.
 */
#include "zun/source/scheduler/schedules/fire_time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zun/source/scheduler/schedules/tests/schedule_test_support.h"
#include "zun/system/scheduler.h"

namespace zun::scheduler {
namespace {

using testing::FixedTimeSource;
using testing::kDay;
using testing::kSecond;
using testing::MakeRecord;
using testing::Setup;
using testing::Utc;
using testing::ZoneScope;

// Bit n-1 stands for day n of the month, so these 31 set bits allow every date; 1u << 30 alone is
// the 31st.
constexpr std::uint32_t kEveryDay = 0x7FFFFFFF;
// Values of timeType: with kLocal the weekly and monthly rules and the condition windows follow
// the zone that ZoneScope sets.
constexpr std::uint32_t kUtc = 1, kLocal = 0;
namespace flags = schedule_flags;

using Maker = std::function<AnyObjectPtr(IAllocator*)>;

// Returns a function that builds the record when it is given an allocator; nothing is allocated
// while the table is put together.
template <class T>
Maker Kind(std::uint32_t time_type, Setup<T> setup) {
  // The capture is by value because the Maker is called long after the setup passed in here has
  // gone out of scope.
  return [=](IAllocator* allocator) {
    return MakeRecord<T>(allocator, [&](T& s) {
      // The time type is set before the setup runs, so a setup can still replace it.
      s.timeType = time_type;
      setup(s);
    });
  };
}
// The grid starts at the set's start: with 60 s from 10:00 and now at 10:05:30 the next point is
// 10:06. The extra setup runs after the period is stored and adds flags, conditions or a
// postponement.
Maker Seconds(
    std::uint32_t period, Setup<SecondsSchedule> more = [](SecondsSchedule&) {}) {
  return Kind<SecondsSchedule>(kUtc, [=](SecondsSchedule& s) {
    s.periodInSeconds = period;
    more(s);
  });
}
// The time of day is in seconds, so 36000 is 10:00 and 9000 is 02:30. Days are UTC days counted
// from the midnight of the start's day, even with kLocal: in the Berlin row 9000 gives 02:30 UTC,
// not 02:30 local time. The next day is the first one to begin after now, so on 6 January at 08:00
// the result is 10:00 on the 7th.
Maker Daily(
    std::uint32_t time_type, std::uint32_t days, std::uint32_t time_of_day,
    Setup<DailySchedule> more = [](DailySchedule&) {}) {
  return Kind<DailySchedule>(time_type, [=](DailySchedule& s) {
    s.periodInDays = days;
    s.timeOfDay = time_of_day;
    more(s);
  });
}
// Bit 0 is Monday and bit 6 is Sunday, so 0x04 | 0x10 is Wednesday and Friday. With kLocal a time
// the clock skips moves on by the jump: 02:30 in Berlin on 2026-03-29 becomes 03:30, which is
// 01:30 UTC. A time that is shown twice counts in its first pass, so a computation in the repeated
// hour gives the following Sunday.
Maker Weekly(
    std::uint32_t time_type, std::uint8_t days, std::uint32_t time_of_day,
    Setup<WeeklySchedule> more = [](WeeklySchedule&) {}) {
  return Kind<WeeklySchedule>(time_type, [=](WeeklySchedule& s) {
    s.weekDays = days;
    s.timeOfDay = time_of_day;
    more(s);
  });
}
// Uses the same day bits as kEveryDay. A month without the listed day is skipped and the day is
// not moved to the month's end: day 30 computed on 3 February gives 30 March.
Maker Monthly(
    std::uint32_t time_type, std::uint32_t days, std::uint32_t time_of_day,
    Setup<MonthlySchedule> more = [](MonthlySchedule&) {}) {
  return Kind<MonthlySchedule>(time_type, [=](MonthlySchedule& s) {
    s.monthDays = days;
    s.timeOfDay = time_of_day;
    more(s);
  });
}
// Whether the time has been delivered follows from the slot's last delivery. A past time that was
// never delivered is still returned as it is, here 08:00 with now at 10:00; after a delivery at or
// past it there is no next time.
Maker Exact(
    DateTime at, Setup<ExactTimeSchedule> more = [](ExactTimeSchedule&) {}) {
  return Kind<ExactTimeSchedule>(kUtc, [=](ExactTimeSchedule& s) {
    s.exactTime = at;
    more(s);
  });
}
// The delay counts from the set's start, not from now. A last delivery before that start belongs
// to an earlier run and does not stop the schedule from firing again.
Maker OnStart(
    std::uint32_t delay, Setup<OnStartSchedule> more = [](OnStartSchedule&) {}) {
  return Kind<OnStartSchedule>(kUtc, [=](OnStartSchedule& s) {
    s.delayInSeconds = delay;
    more(s);
  });
}

// Both from and duration are in seconds, so (28800, 14400) is 08:00 to 12:00. The bounds become
// scheduleFrom and scheduleTo, and 0 leaves that side open. Window(0, 86400) covers whole days: it
// makes the conditions active without narrowing the time of day, which lets a row test the masks
// or the bounds alone.
ScheduleConditions Window(std::uint32_t from, std::uint32_t duration, std::uint8_t week = 0x7F,
                          std::uint32_t month = kEveryDay, DateTime lower = 0, DateTime upper = 0) {
  return {from, duration, week, month, lower, upper};
}

// The ways a computation can end. The last three leave no fire time, but they differ in the mark
// they set and in whether the set counts as modified.
enum class Outcome { kNext, kDisabled, kDeleted, kTemporarilyDisabled };

// One row: the first group of fields is the input, and from outcome on come the expected values.
// The randoms are the exception, being input for the fixed time source.
struct Case {
  const char* name;
  const char* zone;
  Maker make;
  // When the set was started, which anchors the seconds and daily grids and the delay of OnStart.
  DateTime start;
  DateTime now;
  DateTime last;  // kInvalidDateTime: never delivered
  Outcome outcome;
  DateTime next = 0;
  DateTime fire = 0;  // 0: the next time
  std::vector<std::uint32_t> randoms = {};
  // How many random numbers the computation must take. The row with a random postponement of 0 has
  // a number ready and still expects 0 here.
  std::size_t draws = 0;
};

constexpr DateTime kNever = kInvalidDateTime;
constexpr auto kNext = Outcome::kNext, kDisabled = Outcome::kDisabled, kDeleted = Outcome::kDeleted,
               kTemporary = Outcome::kTemporarilyDisabled;

// Expected instants are written out by hand. 2026-01-05 is a Monday; Berlin
// moves from UTC+1 to UTC+2 at 01:00 UTC on 2026-03-29 and back at 01:00 UTC
// on 2026-10-25.
std::vector<Case> Cases() {
  const DateTime start = Utc(2026, 1, 5, 10);
  // 22:00 to 02:00. The two hours after midnight belong to the previous day's window and do not
  // match, so at 01:30 the next time is 22:00.
  const ScheduleConditions night = Window(79200, 14400);
  return {
      // Seconds.
      {"seconds: the grid point after now", "UTC", Seconds(60), start, Utc(2026, 1, 5, 10, 5, 30),
       kNever, kNext, Utc(2026, 1, 5, 10, 6)},
      {"seconds: now on a grid point gives the next one", "UTC", Seconds(60), start,
       Utc(2026, 1, 5, 10, 6), kNever, kNext, Utc(2026, 1, 5, 10, 7)},
      {"seconds: scheduleFrom in the future anchors the grid", "UTC",
       Seconds(3600,
               [](SecondsSchedule& s) {
                 // The later scheduleFrom replaces the set's start as the anchor, and the first
                 // point is one period after it: 12:00 plus 3600 s is 13:00.
                 s.conditions = Window(0, 86400, 0x7F, kEveryDay, Utc(2026, 1, 6, 12));
               }),
       start, Utc(2026, 1, 5, 10, 30), kNever, kNext, Utc(2026, 1, 6, 13)},
      {"seconds catch-up: three periods missed is due at once", "UTC",
       Seconds(60, [](SecondsSchedule& s) { s.flags = flags::kCatchUp; }), start,
       Utc(2026, 1, 5, 10, 5, 10), Utc(2026, 1, 5, 10, 2), kNext, Utc(2026, 1, 5, 10, 3)},
      {"seconds catch-up, never delivered: the first period", "UTC",
       Seconds(60, [](SecondsSchedule& s) { s.flags = flags::kCatchUp; }), start,
       Utc(2026, 1, 5, 10, 5, 10), kNever, kNext, Utc(2026, 1, 5, 10, 1)},
      {"seconds conditions: the part after midnight does not count", "UTC",
       Seconds(3600, [=](SecondsSchedule& s) { s.conditions = night; }), Utc(2026, 1, 5),
       Utc(2026, 1, 6, 1, 30), kNever, kNext, Utc(2026, 1, 6, 22)},
      {"seconds conditions: 1 s period, the window months away", "UTC",
       Seconds(1,
               [](SecondsSchedule& s) {
                 // The 31sts of January and March 2026 are a Saturday and a Tuesday, so May is the
                 // first match. Stepping there second by second would take over twelve million
                 // steps, hence the value of this row for the jump over days without a window.
                 s.conditions = Window(36000, 60, 0x40, 1u << 30);  // a Sunday the 31st
               }),
       start, Utc(2026, 1, 5, 11), kNever, kNext, Utc(2026, 5, 31, 10)},
      {"seconds conditions: scheduleTo before the next window", "UTC",
       Seconds(60,
               [](SecondsSchedule& s) {
                 // The range ends at 21:00, an hour before the window opens at 22:00, so nothing
                 // is left to fire even though now is still inside the range.
                 s.conditions = Window(79200, 14400, 0x7F, kEveryDay, 0, Utc(2026, 1, 5, 21));
               }),
       start, Utc(2026, 1, 5, 12), kNever, kDisabled},
      {"seconds catch-up with conditions: a missed time waits for the window", "UTC",
       Seconds(3600,
               [](SecondsSchedule& s) {
                 // The period after the 09:00 delivery was missed. At 20:00 today's window is
                 // over, so the missed time moves to the start of tomorrow's.
                 s.flags = flags::kCatchUp;
                 s.conditions = Window(28800, 14400);  // 08:00-12:00
               }),
       start, Utc(2026, 1, 5, 20), Utc(2026, 1, 5, 9), kNext, Utc(2026, 1, 6, 8)},
      {"seconds catch-up with conditions: inside the window it fires now", "UTC",
       Seconds(3600,
               [](SecondsSchedule& s) {
                 // Here now lies inside the window, so the missed time becomes now itself, 11:30,
                 // which is not a point of the hourly grid.
                 s.flags = flags::kCatchUp;
                 s.conditions = Window(28800, 14400);
               }),
       start, Utc(2026, 1, 5, 11, 30), Utc(2026, 1, 5, 9), kNext, Utc(2026, 1, 5, 11, 30)},
      {"seconds: zero period never fires", "UTC", Seconds(0), start, start, kNever, kDisabled},

      // Daily.
      {"daily: days count from the start's UTC midnight", "UTC", Daily(kUtc, 1, 36000),
       Utc(2026, 1, 5, 13), Utc(2026, 1, 6, 8), kNever, kNext, Utc(2026, 1, 7, 10)},
      {"daily: every second day", "UTC", Daily(kUtc, 2, 36000), Utc(2026, 1, 5, 13),
       Utc(2026, 1, 5, 14), kNever, kNext, Utc(2026, 1, 7, 10)},
      {"daily conditions: the first allowed day", "UTC",
       Daily(kUtc, 1, 36000, [](DailySchedule& s) { s.conditions = Window(0, 86400, 0x60); }),
       Utc(2026, 1, 5, 13), Utc(2026, 1, 5, 14), kNever, kNext, Utc(2026, 1, 10, 10)},
      {"daily conditions: scheduleTo counts from its day's start", "UTC",
       Daily(kUtc, 1, 36000,
             [](DailySchedule& s) {
               // The bound is taken back to 00:00 of the 6th, so 10:00 that day is already past
               // the range although it is earlier than 12:00.
               s.conditions = Window(0, 86400, 0x7F, kEveryDay, 0, Utc(2026, 1, 6, 12));
             }),
       Utc(2026, 1, 5, 13), Utc(2026, 1, 5, 14), kNever, kDisabled},
      {"daily catch-up: a missed day is due at once", "UTC",
       Daily(kUtc, 1, 36000, [](DailySchedule& s) { s.flags = flags::kCatchUp; }),
       Utc(2026, 1, 5, 13), Utc(2026, 1, 8, 14), Utc(2026, 1, 6, 10), kNext, Utc(2026, 1, 7, 10)},

      // Weekly.
      {"weekly: Monday 09:00 gives that Monday 10:00", "UTC", Weekly(kUtc, 0x01, 36000), start,
       Utc(2026, 1, 5, 9), kNever, kNext, Utc(2026, 1, 5, 10)},
      {"weekly: Monday 10:00 exactly gives the next Monday", "UTC", Weekly(kUtc, 0x01, 36000),
       start, Utc(2026, 1, 5, 10), kNever, kNext, Utc(2026, 1, 12, 10)},
      {"weekly: the next listed day", "UTC", Weekly(kUtc, 0x04 | 0x10, 36000), start,
       Utc(2026, 1, 5, 12), kNever, kNext, Utc(2026, 1, 7, 10)},
      {"weekly catch-up: the missed Monday is due at once", "UTC",
       Weekly(kUtc, 0x01, 36000, [](WeeklySchedule& s) { s.flags = flags::kCatchUp; }), start,
       Utc(2026, 1, 5, 12), Utc(2025, 12, 29, 10, 0, 5), kNext, Utc(2026, 1, 5, 10)},
      {"weekly conditions: the first Monday that is a 1st", "UTC",
       Weekly(kUtc, 0x01, 36000,
              [](WeeklySchedule& s) { s.conditions = Window(36000, 60, 0x7F, 1); }),
       start, Utc(2026, 1, 5, 12), kNever, kNext, Utc(2026, 6, 1, 10)},
      {"weekly conditions sharing no weekday", "UTC",
       Weekly(kUtc, 0x01, 36000, [](WeeklySchedule& s) { s.conditions = Window(0, 86400, 0x40); }),
       start, Utc(2026, 1, 5, 12), kNever, kDisabled},
      {"weekly: no weekday at all", "UTC", Weekly(kUtc, 0, 36000), start, start, kNever, kDisabled},

      // Monthly.
      {"monthly: day 31 skips the months without one", "UTC", Monthly(kUtc, 1u << 30, 36000), start,
       Utc(2026, 4, 1), kNever, kNext, Utc(2026, 5, 31, 10)},
      {"monthly: day 30 early in February falls on March 30", "UTC", Monthly(kUtc, 1u << 29, 36000),
       start, Utc(2026, 2, 3), kNever, kNext, Utc(2026, 3, 30, 10)},
      {"monthly: day 29 in a leap February", "UTC", Monthly(kUtc, 1u << 28, 36000), start,
       Utc(2028, 2, 3), kNever, kNext, Utc(2028, 2, 29, 10)},
      {"monthly conditions: the first 31st that is a Sunday", "UTC",
       Monthly(kUtc, 1u << 30, 36000,
               [](MonthlySchedule& s) { s.conditions = Window(0, 86400, 0x40); }),
       start, Utc(2026, 1, 1), kNever, kNext, Utc(2026, 5, 31, 10)},
      {"monthly conditions: days before scheduleFrom's day are skipped", "UTC",
       Monthly(kUtc, 1u | 1u << 14, 36000,
               [](MonthlySchedule& s) {
                 // The listed days are the 1st and the 15th. 1 March lies before the range's first
                 // day, the 10th, so 15 March is the first one left.
                 s.conditions = Window(0, 86400, 0x7F, kEveryDay, Utc(2026, 3, 10, 12));
               }),
       start, Utc(2026, 1, 5), kNever, kNext, Utc(2026, 3, 15, 10)},

      // Exact time.
      {"exact time past and never delivered is due at once", "UTC", Exact(Utc(2026, 1, 5, 8)),
       start, Utc(2026, 1, 5, 10), kNever, kNext, Utc(2026, 1, 5, 8)},
      {"exact time delivered: disabled", "UTC", Exact(Utc(2026, 1, 5, 8)), start,
       Utc(2026, 1, 5, 10), Utc(2026, 1, 5, 8, 0, 0, 300), kDisabled},
      {"exact time delivered with DeleteWhenDone: deleted", "UTC",
       Exact(Utc(2026, 1, 5, 8), [](ExactTimeSchedule& s) { s.flags = flags::kDeleteWhenDone; }),
       start, Utc(2026, 1, 5, 10), Utc(2026, 1, 5, 8, 0, 1), kDeleted},
      {"exact time conditions: outside every window", "UTC",
       Exact(Utc(2026, 1, 6, 10), [](ExactTimeSchedule& s) { s.conditions = Window(43200, 3600); }),
       start, Utc(2026, 1, 5, 10), kNever, kDisabled},
      {"exact time conditions: inside a window", "UTC",
       Exact(Utc(2026, 1, 6, 12, 30),
             [](ExactTimeSchedule& s) { s.conditions = Window(43200, 3600); }),
       start, Utc(2026, 1, 5, 10), kNever, kNext, Utc(2026, 1, 6, 12, 30)},
      {"exact time catch-up with conditions: a past time waits for the window", "UTC",
       Exact(Utc(2026, 1, 5, 8),
             [](ExactTimeSchedule& s) {
               // With catch-up the past 08:00 moves to the next window, 12:00 today. In the row
               // without the flag, an exact time outside the windows ends as disabled.
               s.flags = flags::kCatchUp;
               s.conditions = Window(43200, 3600);
             }),
       start, Utc(2026, 1, 5, 10), kNever, kNext, Utc(2026, 1, 5, 12)},

      // On start.
      {"on start: the delay after the set's start", "UTC", OnStart(30), start, start, kNever, kNext,
       Utc(2026, 1, 5, 10, 0, 30)},
      {"on start: delivered in this run", "UTC", OnStart(30), start, Utc(2026, 1, 5, 10, 1),
       Utc(2026, 1, 5, 10, 0, 31), kTemporary},
      {"on start: delivered in the previous run fires again", "UTC", OnStart(30), start, start,
       Utc(2026, 1, 4, 10, 0, 31), kNext, Utc(2026, 1, 5, 10, 0, 30)},
      {"on start conditions: the window's start, not now", "UTC",
       OnStart(0, [](OnStartSchedule& s) { s.conditions = Window(43200, 3600); }), start,
       Utc(2026, 1, 5, 15), kNever, kNext, Utc(2026, 1, 5, 12)},

      // Postponement.
      {"postpone 5 s", "UTC", Seconds(60, [](SecondsSchedule& s) { s.postponeTime = 5000; }), start,
       Utc(2026, 1, 5, 10, 0, 30), kNever, kNext, Utc(2026, 1, 5, 10, 1),
       Utc(2026, 1, 5, 10, 1, 5)},
      {"random postpone, middle draw",
       "UTC",
       Seconds(60,
               [](SecondsSchedule& s) {
                 // The postponement is in milliseconds and the draw scales it: 16384 out of 32767
                 // is about half, so 5000 becomes 2500 and the fire time is 10:01:02.500. The next
                 // time itself stays at 10:01.
                 s.postponeTime = 5000;
                 s.flags = flags::kRandomPostpone;
               }),
       start,
       Utc(2026, 1, 5, 10, 0, 30),
       kNever,
       kNext,
       Utc(2026, 1, 5, 10, 1),
       Utc(2026, 1, 5, 10, 1, 2, 500),
       {16384},
       1},
      {"random postpone, largest draw",
       "UTC",
       Seconds(60,
               [](SecondsSchedule& s) {
                 // The largest draw reaches the full 5 s, so the upper end of the postponement is
                 // included.
                 s.postponeTime = 5000;
                 s.flags = flags::kRandomPostpone;
               }),
       start,
       Utc(2026, 1, 5, 10, 0, 30),
       kNever,
       kNext,
       Utc(2026, 1, 5, 10, 1),
       Utc(2026, 1, 5, 10, 1, 5),
       {32767},
       1},
      {"random postpone, zero draw",
       "UTC",
       Seconds(60,
               [](SecondsSchedule& s) {
                 // A zero draw adds nothing, so fire stays 0 in this row to mean the next time,
                 // but the draw is still counted.
                 s.postponeTime = 5000;
                 s.flags = flags::kRandomPostpone;
               }),
       start,
       Utc(2026, 1, 5, 10, 0, 30),
       kNever,
       kNext,
       Utc(2026, 1, 5, 10, 1),
       0,
       {0},
       1},
      {"random postpone of 0 draws nothing",
       "UTC",
       Seconds(60, [](SecondsSchedule& s) { s.flags = flags::kRandomPostpone; }),
       start,
       Utc(2026, 1, 5, 10, 0, 30),
       kNever,
       kNext,
       Utc(2026, 1, 5, 10, 1),
       0,
       {32767},
       0},

      // The end of the range, and records without a rule.
      {"scheduleTo equal to now", "UTC",
       Seconds(60,
               [](SecondsSchedule& s) {
                 // At the end of the range nothing later can fall inside it, so the schedule is
                 // disabled.
                 s.conditions = Window(0, 86400, 0x7F, kEveryDay, 0, Utc(2026, 1, 5, 12));
               }),
       start, Utc(2026, 1, 5, 12), kNever, kDisabled},
      {"scheduleTo of conditions that are not set", "UTC",
       Seconds(60,
               [](SecondsSchedule& s) {
                 // From and duration are both 0, which means the conditions are not set. Their
                 // scheduleTo is then ignored, unlike in the row above, and the grid goes on to
                 // 12:01.
                 s.conditions = Window(0, 0, 0x7F, kEveryDay, 0, Utc(2026, 1, 5, 12));
               }),
       start, Utc(2026, 1, 5, 12), kNever, kNext, Utc(2026, 1, 5, 12, 1)},
      {"a bare ScheduleBase has no rule", "UTC",
       [](IAllocator* a) { return MakeRecord<ScheduleBase>(a); }, start, start, kNever, kDisabled},

      // Local time in Berlin.
      {"weekly local 10:00 in winter", "Europe/Berlin", Weekly(kLocal, 0x01, 36000), start,
       Utc(2026, 1, 5, 8), kNever, kNext, Utc(2026, 1, 5, 9)},
      {"weekly local 10:00 on the Sunday the clock jumps", "Europe/Berlin",
       Weekly(kLocal, 0x40, 36000), start, Utc(2026, 3, 28, 12), kNever, kNext,
       Utc(2026, 3, 29, 8)},
      {"weekly local 02:30, skipped by the clock, fires at 03:30", "Europe/Berlin",
       Weekly(kLocal, 0x40, 9000), start, Utc(2026, 3, 28, 12), kNever, kNext,
       Utc(2026, 3, 29, 1, 30)},
      {"weekly local 02:30, computed after the jump, before 03:30", "Europe/Berlin",
       Weekly(kLocal, 0x40, 9000), start, Utc(2026, 3, 29, 1, 1), kNever, kNext,
       Utc(2026, 3, 29, 1, 30)},
      {"weekly local 02:30 after firing on the jump day: the next Sunday", "Europe/Berlin",
       Weekly(kLocal, 0x40, 9000), start, Utc(2026, 3, 29, 1, 30, 0, 500), kNever, kNext,
       Utc(2026, 4, 5, 0, 30)},
      {"weekly local 02:30 the Sunday the clock goes back: the first 02:30", "Europe/Berlin",
       Weekly(kLocal, 0x40, 9000), start, Utc(2026, 10, 24, 12), kNever, kNext,
       Utc(2026, 10, 25, 0, 30)},
      {"weekly local 02:30 computed before it in the first pass", "Europe/Berlin",
       Weekly(kLocal, 0x40, 9000), start, Utc(2026, 10, 25, 0, 10), kNever, kNext,
       Utc(2026, 10, 25, 0, 30)},
      {"weekly local 02:30 computed in the repeated hour: not again that day", "Europe/Berlin",
       Weekly(kLocal, 0x40, 9000), start, Utc(2026, 10, 25, 1, 10), kNever, kNext,
       Utc(2026, 11, 1, 1, 30)},
      {"monthly local 02:30 on the day the clock goes back", "Europe/Berlin",
       Monthly(kLocal, 1u << 24, 9000), start, Utc(2026, 10, 24, 12), kNever, kNext,
       Utc(2026, 10, 25, 0, 30)},
      {"monthly local 02:30 on the day the clock jumps", "Europe/Berlin",
       Monthly(kLocal, 1u << 28, 9000), start, Utc(2026, 3, 28, 12), kNever, kNext,
       Utc(2026, 3, 29, 1, 30)},
      {"daily counts UTC days also in local time type", "Europe/Berlin", Daily(kLocal, 1, 9000),
       Utc(2026, 10, 1), Utc(2026, 10, 24, 12), kNever, kNext, Utc(2026, 10, 25, 2, 30)},
      {"weekly local with a local window around the shifted time", "Europe/Berlin",
       Weekly(kLocal, 0x40, 9000,
              [](WeeklySchedule& s) { s.conditions = Window(7200, 7200); }),  // 02:00-04:00
       start, Utc(2026, 3, 28, 12), kNever, kNext, Utc(2026, 3, 29, 1, 30)},
      {"seconds local window shown twice: its second pass", "Europe/Berlin",
       Kind<SecondsSchedule>(kLocal,
                             [](SecondsSchedule& s) {
                               // On this day 02:00-02:15 is shown from 00:00 UTC and again from
                               // 01:00 UTC. Now, 00:20 UTC, lies between the two passes. A seconds
                               // schedule matches both, while the weekly rule takes the first
                               // alone.
                               s.periodInSeconds = 60;
                               s.conditions = Window(7200, 900);  // 02:00-02:15
                             }),
       Utc(2026, 10, 24), Utc(2026, 10, 25, 0, 20), kNever, kNext, Utc(2026, 10, 25, 1)},
  };
}

class ComputeNextFireTimeTest : public ::testing::Test {
 protected:
  // Runs after the test body, when its slots are gone, and before the allocator is destroyed. A
  // slot kept as a member of the fixture would still hold its record here and fail the check.
  void TearDown() override { EXPECT_EQ(allocator_.live_blocks(), 0); }

  zun::testing::TestAllocator allocator_;
  zun::testing::TestTracer tracer_;
  FixedTimeSource time_;
};

TEST_F(ComputeNextFireTimeTest, EdgeCases) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The scope has to span the computation, since local rules read the zone then. The row's
    // instants are UTC and do not depend on it.
    ZoneScope zone(c.zone);
    time_.now = c.now;
    time_.randoms = c.randoms;
    // The time source is shared by the rows, so without this reset the check at the end of the
    // loop would include draws made for earlier rows.
    time_.draws = 0;
    // Each row gets a fresh set. kInvalidDateTime stands for no nearest time yet, and false for
    // not modified.
    FireTimeContext set{&time_, &tracer_, c.start, kInvalidDateTime, false};
    ScheduleSlot slot;
    slot.stored.schedule.schedule = c.make(&allocator_);
    slot.last_delivery = c.last;
    ComputeNextFireTime(set, slot);
    switch (c.outcome) {
      case Outcome::kNext:
        EXPECT_EQ(slot.next_time, c.next);
        EXPECT_EQ(slot.fire_time, c.fire ? c.fire : c.next);
        // The nearest time follows the postponed time: in the row that postpones by 5 s, next_time
        // is 10:01:00 and this is 10:01:05.
        EXPECT_EQ(set.nearest_fire_time, slot.fire_time);
        EXPECT_EQ(slot.marks, 0u);
        EXPECT_FALSE(set.modified);
        break;
      case Outcome::kDisabled:
      case Outcome::kDeleted:
        // Disabled and deleted differ in the mark alone; in both cases the set becomes modified
        // and gets no nearest time.
        EXPECT_EQ(slot.marks,
                  c.outcome == Outcome::kDeleted ? entry_marks::kDeleted : entry_marks::kDisabled);
        EXPECT_TRUE(set.modified);
        EXPECT_EQ(slot.fire_time, kInvalidDateTime);
        EXPECT_EQ(set.nearest_fire_time, kInvalidDateTime);
        break;
      case Outcome::kTemporarilyDisabled:
        EXPECT_EQ(slot.marks, entry_marks::kTemporarilyDisabled);
        // This mark lasts for the current run, as the schedule fires again once the set has a
        // later start, so the set does not count as modified.
        EXPECT_FALSE(set.modified);
        EXPECT_EQ(slot.fire_time, kInvalidDateTime);
        break;
    }
    EXPECT_EQ(time_.draws, c.draws);
  }
}

ReceiverId Rid() {
  ReceiverId id;
  // Sixteen different bytes, A0 to AF, so that a swapped order would show in the printed id.
  for (int i = 0; i < 16; ++i) id.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
  return id;
}

// Drives four slots through the four outcomes against one set. The ids 7 to 10 tie each trace line
// to its slot.
TEST_F(ComputeNextFireTimeTest, WritesOneLineForEachOutcome) {
  ZoneScope zone("UTC");
  // The bytes are printed in memory order, also in the first three groups, which the usual
  // little-endian GUID layout would show as A3A2A1A0 and so on.
  const std::string rid = "{A0A1A2A3-A4A5-A6A7-A8A9-AAABACADAEAF}";
  FireTimeContext set{&time_, &tracer_, Utc(2026, 1, 5, 10), kInvalidDateTime, false};
  time_.now = Utc(2026, 1, 5, 10, 5, 30);
  auto slot_of = [&](Maker make, std::uint32_t id) {
    ScheduleSlot slot;
    std::memcpy(slot.stored.schedule.scheduleReceiverId, Rid().bytes, 16);
    slot.stored.schedule.scheduleId = id;
    slot.stored.schedule.schedule = make(&allocator_);
    return slot;
  };

  ScheduleSlot next = slot_of(Seconds(60), 7);
  ComputeNextFireTime(set, next);
  ScheduleSlot never = slot_of(Exact(0), 8);
  // A delivery later than the exact time, here 0, marks the schedule as done, so it ends as
  // disabled.
  never.last_delivery = Utc(2026, 1, 1);
  ComputeNextFireTime(set, never);
  ScheduleSlot removed =
      slot_of(Exact(0, [](ExactTimeSchedule& s) { s.flags = flags::kDeleteWhenDone; }), 9);
  removed.last_delivery = Utc(2026, 1, 1);
  ComputeNextFireTime(set, removed);
  ScheduleSlot done = slot_of(OnStart(0), 10);
  // One second after the set's start, so the delivery counts for this run and the outcome is the
  // temporary one.
  done.last_delivery = Utc(2026, 1, 5, 10, 0, 1);
  ComputeNextFireTime(set, done);

  const auto lines = tracer_.lines();
  // Stops the test on a wrong count, because the lines below index into the list.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text,
            "sched\tschedule next fire time is 5.01.2026 10:06:00.000 GMT: " + rid + ".7");
  EXPECT_EQ(lines[1].text, "sched\tschedule has no next time - disabled: " + rid + ".8");
  EXPECT_EQ(lines[2].text, "sched\tschedule has no next time - deleted: " + rid + ".9");
  EXPECT_EQ(lines[3].text, "sched\tschedule has no next time - temporary disabled: " + rid + ".10");
  for (const auto& line : lines) EXPECT_EQ(line.level, 700u);
}

// The sooner slot goes first, so the later one has the chance to overwrite the nearest time and
// must not.
TEST_F(ComputeNextFireTimeTest, NearestFireTimeOnlyComesCloser) {
  ZoneScope zone("UTC");
  time_.now = Utc(2026, 1, 5, 10, 0, 30);
  FireTimeContext set{&time_, &tracer_, Utc(2026, 1, 5, 10), kInvalidDateTime, false};
  ScheduleSlot later, sooner;
  later.stored.schedule.schedule = Seconds(600)(&allocator_);
  sooner.stored.schedule.schedule = Seconds(60)(&allocator_);
  ComputeNextFireTime(set, sooner);
  EXPECT_EQ(set.nearest_fire_time, Utc(2026, 1, 5, 10, 1));
  ComputeNextFireTime(set, later);
  EXPECT_EQ(later.fire_time, Utc(2026, 1, 5, 10, 10));
  EXPECT_EQ(set.nearest_fire_time, Utc(2026, 1, 5, 10, 1));
  // Whatever marks the slot carries: a computation never clears one.
  later.marks = entry_marks::kDisabled | entry_marks::kFired;
  // The new period of 20 s gives 10:00:40, closer than 10:01, so the nearest time must move even
  // though the slot is marked as disabled.
  later.stored.schedule.schedule = Seconds(20)(&allocator_);
  ComputeNextFireTime(set, later);
  EXPECT_EQ(set.nearest_fire_time, Utc(2026, 1, 5, 10, 0, 40));
  EXPECT_EQ(later.marks, entry_marks::kDisabled | entry_marks::kFired);
}

TEST_F(ComputeNextFireTimeTest, ReadsTheClockOnce) {
  // A clock that moves on every reading would make the rule's steps disagree.
  class Ticking final : public TimeSource {
   public:
    // The first reading is 10:05 on Monday the 5th and each further one is a day later, so a
    // second reading would place now on another weekday.
    DateTime Now() noexcept override { return Utc(2026, 1, 5, 10, 5) + reads++ * kDay; }
    std::uint32_t Random() noexcept override { return 0; }
    int reads = 0;
  } ticking;
  ZoneScope zone("UTC");
  FireTimeContext set{&ticking, &tracer_, Utc(2026, 1, 5, 10), kInvalidDateTime, false};
  ScheduleSlot slot;
  // The conditions are active but allow every day, so both the weekly rule and the condition
  // search take part, and they have to share one reading.
  slot.stored.schedule.schedule = Weekly(
      kUtc, 0x01, 36000, [](WeeklySchedule& s) { s.conditions = Window(0, 86400); })(&allocator_);
  ComputeNextFireTime(set, slot);
  EXPECT_EQ(ticking.reads, 1);
  // 10:05 is past this Monday's 10:00, so the result is the Monday a week later.
  EXPECT_EQ(slot.next_time, Utc(2026, 1, 12, 10));
}

}  // namespace
}  // namespace zun::scheduler
