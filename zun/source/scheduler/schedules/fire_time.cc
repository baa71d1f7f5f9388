/*
 * Works out when a slot fires next and records it in the slot and its set. The kind rules supply
 * the unpostponed time from one reading of the clock, the set's start time and the slot's last
 * delivery; the postponement is then added on top. A schedule with no next time gets a mark
 * instead, and its stored times are left as they were.
 */
#include "zun/source/scheduler/schedules/fire_time.h"

#include <algorithm>

#include "zun/rtl/trace_formatter.h"
#include "zun/source/scheduler/schedules/fire_rules.h"
#include "zun/source/scheduler/schedules/schedule_text.h"

namespace zun::scheduler {
namespace {

constexpr std::uint32_t kRandomMaximum = 32767;
constexpr std::uint64_t kTicksPerMillisecond = 10'000;

// The postponement in 100 ns units: postponeTime milliseconds, or a random
// part of it.
std::uint64_t Postponement(const ScheduleBase& schedule, TimeSource& time) noexcept {
  std::uint64_t delay = schedule.postponeTime;
  if (delay == 0) return 0;
  if (schedule.flags & schedule_flags::kRandomPostpone) {
    // Scales the delay by r / 32767, with r capped so that the result never exceeds postponeTime:
    // 1000 ms with r = 16384 gives 500 ms, or 5,000,000 ticks.
    const std::uint64_t r = std::min<std::uint32_t>(time.Random(), kRandomMaximum);
    delay = r * delay / kRandomMaximum;
  }
  return delay * kTicksPerMillisecond;
}

}  // namespace

void ComputeNextFireTime(FireTimeContext& set, ScheduleSlot& slot) {
  TimeSource& time = set.time ? *set.time : SystemTimeSource();
  const RuleInput input{time.Now(), set.start_time, slot.last_delivery};
  DateTime next = kInvalidDateTime;
  const result_t result = NextTime(slot.stored.schedule.schedule, input, &next);
  const ScheduleBase* schedule = slot.schedule();

  if (result == results::kNotFound) {
    const bool remove = schedule && (schedule->flags & schedule_flags::kDeleteWhenDone) != 0;
    ZUN_TRACE_INFO(set.tracer) << "sched\tschedule has no next time - "
                               << (remove ? "deleted" : "disabled") << ": "
                               << ReceiverIdText(slot.receiver()) << "." << slot.schedule_id();
    // This mark changes the set's modified state, whereas the temporary one below leaves it alone.
    slot.marks |= remove ? entry_marks::kDeleted : entry_marks::kDisabled;
    set.modified = true;
    return;
  }
  if (result == results::kAlreadyDone) {
    ZUN_TRACE_INFO(set.tracer) << "sched\tschedule has no next time - temporary disabled: "
                               << ReceiverIdText(slot.receiver()) << "." << slot.schedule_id();
    slot.marks |= entry_marks::kTemporarilyDisabled;
    return;
  }

  const DateTime fire = next + Postponement(*schedule, time);
  ZUN_TRACE_INFO(set.tracer) << "sched\tschedule next fire time is " << FireTimeText(fire) << ": "
                             << ReceiverIdText(slot.receiver()) << "." << slot.schedule_id();
  slot.next_time = next;
  slot.fire_time = fire;
  // The nearest time is only ever lowered here, and it follows the postponed time, not next.
  if (set.nearest_fire_time == kInvalidDateTime || set.nearest_fire_time > fire)
    set.nearest_fire_time = fire;
}

}  // namespace zun::scheduler
