// The fire-time rules of the six schedule kinds and the calendar procedures
// under them. Everything here runs inside the schedule set's lock and reads
// the clock once per computation.
#pragma once

#include <cstdint>

#include "zun/serialization/schedule_types.h"
#include "zun/source/scheduler/schedules/schedule_slot.h"

namespace zun::scheduler {

// Recomputes the slot's next time and fire time and lowers the set's
// nearest fire time; marks a slot that can never fire again deleted or
// disabled (and the set modified), and one with nothing more to fire in this
// run temporarily disabled.
void ComputeNextFireTime(FireTimeContext& set, ScheduleSlot& slot);

// The start of the conditions window that contains or follows `t`, or
// kInvalidDateTime when there is none (`t` itself for conditions that are
// not set). `local`: calendar fields in local time; `day_starts`: the
// conditions' date bounds count from 00:00 UTC of their days.
DateTime FindConditionsWindow(const ScheduleConditions& conditions, bool local, bool day_starts,
                              DateTime t);

// 0 and `t` when the conditions are not set or `t` lies in a window; 1 and
// the next window's start when `t` lies before it; 0x8000004A when `t` is
// not earlier than scheduleTo or no window follows (`adjusted` untouched);
// 0x80000046 for a null `adjusted`. Calendar fields in UTC.
result_t AdjustTimeToConditions(const ScheduleConditions& conditions, DateTime t,
                                DateTime* adjusted);

}  // namespace zun::scheduler
