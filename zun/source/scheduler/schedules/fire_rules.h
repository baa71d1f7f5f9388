// The kind rules under ComputeNextFireTime and the grid and conditions
// procedures they share. Internal to the schedules library and its tests.
#pragma once

#include <cstdint>

#include "zun/rtl/result.h"
#include "zun/serialization/any_object.h"
#include "zun/serialization/schedule_types.h"

namespace zun::scheduler {

namespace calendar {
struct Fields;
}

// What a rule reads besides the record.
struct RuleInput {
  DateTime now = 0;
  DateTime start_time = kInvalidDateTime;     // of the set; now when invalid
  DateTime last_delivery = kInvalidDateTime;  // invalid: never delivered
};

// 0 and the schedule's next time; kNotFound when it never fires again (also
// for a record of no known kind, and for a zero period or kind mask);
// kAlreadyDone when it has nothing more to fire in this run.
result_t NextTime(const AnyObject& schedule, const RuleInput& input, DateTime* next) noexcept;

// The first instant of the grid anchor + n * period that lies strictly after
// `ref`, carrying ref's fraction of a second (anchor + period when `now` is
// earlier than the anchor or `ref` is invalid). `period` in 100 ns units, a
// whole number of seconds.
DateTime GridAfter(DateTime ref, DateTime anchor, std::uint64_t period, DateTime now) noexcept;

// Whether `t` lies in a window of the schedule's (active) conditions, with
// calendar fields in the schedule's time type. Only the part of a window on
// its own day counts.
bool MatchConditions(const ScheduleBase& schedule, DateTime t) noexcept;
// The same test on fields already broken in the right time type.
bool MatchFields(const ScheduleConditions& conditions, const calendar::Fields& fields) noexcept;

// The first point of first + n * period earlier than `limit` at which
// MatchConditions holds, or kInvalidDateTime. Spans that provably hold no
// window are jumped over, so a 1 s period with a narrow window costs a few
// steps per window, not one per second.
DateTime FirstMatchOnGrid(const ScheduleBase& schedule, DateTime first, std::uint64_t period,
                          DateTime limit) noexcept;

namespace detail {
// FirstMatchOnGrid by testing every grid point: the reference its answers
// are checked against.
DateTime WalkToMatch(const ScheduleBase& schedule, DateTime first, std::uint64_t period,
                     DateTime limit) noexcept;
}  // namespace detail

}  // namespace zun::scheduler
