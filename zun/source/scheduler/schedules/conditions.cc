// The conditions of a schedule: the daily window on allowed days within the
// date range, tested at an instant or searched for from one.
#include "zun/source/scheduler/schedules/calendar.h"
#include "zun/source/scheduler/schedules/fire_rules.h"
#include "zun/source/scheduler/schedules/fire_time.h"

namespace zun::scheduler {
namespace {

using calendar::Date;
using calendar::Fields;

// Bounds on instants: the lower one is inclusive, the upper one exclusive.
struct Range {
  DateTime lower = 0;  // 0: no bound
  DateTime upper = 0;  // 0: no bound
};

Range RangeOf(const ScheduleConditions& conditions, bool day_starts) noexcept {
  Range range{conditions.scheduleFrom, conditions.scheduleTo};
  if (day_starts) {
    if (range.lower != 0) range.lower = calendar::DayStartUtc(range.lower);
    if (range.upper != 0) range.upper = calendar::DayStartUtc(range.upper);
  }
  return range;
}

// Counted in seconds from midnight of the window's day, so it may pass 86400: from 82800 with
// duration 7200 ends at 90000. On calendar fields that matches 23:00 to midnight only, because
// 00:30 of the next day (1800) is below from.
std::uint64_t WindowEnd(const ScheduleConditions& conditions) noexcept {
  return std::uint64_t{conditions.from} + conditions.duration;
}

// The start of `day`'s window clamped to the range; false when the window
// falls outside it or has no instant.
bool ClampedWindowStart(const ScheduleConditions& conditions, const Range& range, const Date& day,
                        bool local, DateTime* start) noexcept {
  DateTime begin = calendar::MakeInstant(day, conditions.from, local);
  if (begin == kInvalidDateTime) return false;
  const DateTime end = begin + std::uint64_t{conditions.duration} * calendar::kTicksPerSecond;
  if (range.lower != 0 && begin < range.lower) {
    begin = range.lower;
  } else if (range.upper != 0 && begin >= range.upper) {
    return false;
  }
  if (range.lower != 0 && end < range.lower) return false;
  *start = begin;
  return true;
}

}  // namespace

bool MatchFields(const ScheduleConditions& conditions, const Fields& fields) noexcept {
  return calendar::Allowed(fields.date, conditions.monthDays, conditions.weekDays) &&
         fields.time_of_day >= conditions.from && fields.time_of_day < WindowEnd(conditions);
}

// Time type 0 selects local time. Only the masks and the daily window are tested; the date range
// is not.
bool MatchConditions(const ScheduleBase& schedule, DateTime t) noexcept {
  Fields fields;
  return calendar::Break(t, schedule.timeType == 0, &fields) &&
         MatchFields(schedule.conditions, fields);
}

// Answers the start of the window that holds t or of the next one, so the result may lie before t.
// With from 32400, duration 3600, each day allowed and no range, 08:00 and 09:30 both give 09:00
// of the same day, while 10:00 (36000, not below the end 36000) gives 09:00 of the next. A zero
// duration means no conditions and gives t back.
DateTime FindConditionsWindow(const ScheduleConditions& conditions, bool local, bool day_starts,
                              DateTime t) {
  if (conditions.duration == 0) return t;
  const Range range = RangeOf(conditions, day_starts);
  DateTime s = t;
  if (range.lower != 0 && t < range.lower) {
    s = range.lower;
  } else if (range.upper != 0 && t >= range.upper) {
    return kInvalidDateTime;
  }
  Fields fields;
  if (!calendar::Break(s, local, &fields)) return kInvalidDateTime;

  Date day = fields.date;
  const bool own_day = calendar::Allowed(day, conditions.monthDays, conditions.weekDays) &&
                       fields.time_of_day < WindowEnd(conditions);
  if (!own_day && !calendar::StepToAllowedDay(&day, conditions.monthDays, conditions.weekDays))
    return kInvalidDateTime;
  DateTime start;
  if (ClampedWindowStart(conditions, range, day, local, &start)) return start;
  // Here the day just tried was already the next allowed one, so the search ends instead of
  // stepping again.
  if (!own_day) return kInvalidDateTime;
  // The window of s's own day lies outside the range: the next allowed day
  // gets one more try.
  if (!calendar::StepToAllowedDay(&day, conditions.monthDays, conditions.weekDays))
    return kInvalidDateTime;
  if (ClampedWindowStart(conditions, range, day, local, &start)) return start;
  return kInvalidDateTime;
}

result_t AdjustTimeToConditions(const ScheduleConditions& conditions, DateTime t,
                                DateTime* adjusted) {
  if (!adjusted) return results::kInvalidArgument;
  if (conditions.duration == 0) {
    *adjusted = t;
    return results::kOk;
  }
  if (conditions.scheduleTo != 0 && t >= conditions.scheduleTo) return results::kNotMatched;
  // Calendar fields are read in UTC and the range bounds are used to the tick, not cut to day
  // starts. A start at or before t means that t is already inside a window and is kept; a later
  // start replaces t, and kFalse tells the caller that the time was moved.
  const DateTime window = FindConditionsWindow(conditions, false, false, t);
  if (window == kInvalidDateTime) return results::kNotMatched;
  if (t < window) {
    *adjusted = window;
    return results::kFalse;
  }
  *adjusted = t;
  return results::kOk;
}

}  // namespace zun::scheduler
