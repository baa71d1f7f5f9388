// The rule of each schedule kind: the next time from now, the last delivery
// and the set's start time. Each rule has three cases: CatchUp (from the
// last delivery, then clamped by the conditions), plain (from now), and
// conditions without CatchUp (the first regular time inside a window).
#include <algorithm>

#include "zun/data_storage/date_time.h"
#include "zun/source/scheduler/schedules/calendar.h"
#include "zun/source/scheduler/schedules/fire_rules.h"
#include "zun/source/scheduler/schedules/fire_time.h"
#include "zun/source/scheduler/schedules/schedule_kind.h"
#include "zun/system/scheduler.h"

namespace zun::scheduler {
namespace {

using calendar::Date;
using calendar::Fields;
using calendar::kTicksPerDay;
using calendar::kTicksPerSecond;

constexpr DateTime kLatest = datetime::DateTime::kMaxConvertible;
constexpr DateTime kSearchSpan = calendar::kSearchDays * kTicksPerDay;

bool Active(const ScheduleBase& s) noexcept { return s.conditions.duration != 0; }
bool Local(const ScheduleBase& s) noexcept { return s.timeType == 0; }
bool CatchUp(const ScheduleBase& s) noexcept { return (s.flags & schedule_flags::kCatchUp) != 0; }

DateTime Anchor(const ScheduleBase& s, const RuleInput& in) noexcept {
  return Active(s) && s.conditions.scheduleFrom != 0 ? s.conditions.scheduleFrom : in.start_time;
}

result_t Found(DateTime t, DateTime* next) noexcept {
  if (t > kLatest) return results::kNotFound;
  *next = t;
  return results::kOk;
}

// The CatchUp case's last step: a missed time fires now, but only inside the
// conditions.
result_t ClampToConditions(const ScheduleBase& s, bool day_starts, const RuleInput& in,
                           DateTime* next) noexcept {
  if (!Active(s)) return results::kOk;
  *next = std::max(*next, in.now);
  const DateTime window = FindConditionsWindow(s.conditions, Local(s), day_starts, *next);
  if (window == kInvalidDateTime) return results::kNotFound;
  *next = std::max(*next, window);
  return results::kOk;
}

DateTime SearchLimit(DateTime from, DateTime schedule_to) noexcept {
  const DateTime limit = from + kSearchSpan;
  return schedule_to != 0 && schedule_to < limit ? schedule_to : limit;
}

result_t SecondsRule(const SecondsSchedule& s, const RuleInput& in, DateTime* next) noexcept {
  if (s.periodInSeconds == 0) return results::kNotFound;
  const std::uint64_t period = std::uint64_t{s.periodInSeconds} * kTicksPerSecond;
  const DateTime anchor = Anchor(s, in);
  if (anchor > kLatest) return results::kNotFound;
  if (CatchUp(s)) {
    *next = GridAfter(in.last_delivery, anchor, period, in.now);
    if (const result_t r = ClampToConditions(s, false, in, next); r != results::kOk) return r;
    return Found(*next, next);
  }
  const DateTime first = GridAfter(in.now, anchor, period, in.now);
  if (!Active(s)) return Found(first, next);
  const DateTime limit = SearchLimit(in.now, s.conditions.scheduleTo);
  return Found(FirstMatchOnGrid(s, first, period, limit), next);
}

result_t DailyRule(const DailySchedule& s, const RuleInput& in, DateTime* next) noexcept {
  if (s.periodInDays == 0) return results::kNotFound;
  const std::uint64_t period = std::uint64_t{s.periodInDays} * kTicksPerDay;
  const DateTime anchor = Anchor(s, in);
  if (anchor > kLatest) return results::kNotFound;
  // Days count in UTC, whatever the time type.
  const DateTime day_anchor = calendar::DayStartUtc(anchor);
  const std::uint64_t time_of_day = std::uint64_t{s.timeOfDay} * kTicksPerSecond;
  auto base = [&](DateTime ref) {
    return GridAfter(ref, day_anchor, period, in.now) + time_of_day;
  };
  if (CatchUp(s)) {
    *next = base(in.last_delivery);
    if (const result_t r = ClampToConditions(s, true, in, next); r != results::kOk) return r;
    return Found(*next, next);
  }
  DateTime c = base(in.now);
  if (!Active(s)) return Found(c, next);
  const DateTime to = s.conditions.scheduleTo;
  const DateTime limit = SearchLimit(in.now, to != 0 ? calendar::DayStartUtc(to) : 0);
  for (; c < limit; c += period) {
    if (MatchConditions(s, c)) return Found(c, next);
  }
  return results::kNotFound;
}

// The weekly and monthly kinds: the allowed days are those in both masks.
class DayRule {
 public:
  DayRule(const ScheduleBase& s, const RuleInput& in, std::uint32_t month_mask,
          std::uint8_t week_mask, std::uint32_t time_of_day) noexcept
      : s_(s), in_(in), month_mask_(month_mask), week_mask_(week_mask), time_of_day_(time_of_day) {}

  result_t Next(DateTime* next) const noexcept {
    if (month_mask_ == 0 || week_mask_ == 0 || time_of_day_ >= calendar::kSecondsPerDay)
      return results::kNotFound;
    if (CatchUp(s_)) {
      Date day;
      if (!Base(in_.last_delivery, &day, next)) return results::kNotFound;
      if (const result_t r = ClampToConditions(s_, true, in_, next); r != results::kOk) return r;
      return Found(*next, next);
    }
    Date day;
    DateTime c;
    if (!Base(in_.now, &day, &c)) return results::kNotFound;
    if (!Active(s_)) return Found(c, next);
    const ScheduleConditions& conditions = s_.conditions;
    const std::uint32_t months = conditions.monthDays & month_mask_;
    const auto weeks = static_cast<std::uint8_t>(conditions.weekDays & week_mask_);
    if (months == 0 || weeks == 0) return results::kNotFound;
    const DateTime to = conditions.scheduleTo;
    const DateTime limit = SearchLimit(c, to != 0 ? calendar::DayStartUtc(to) : 0);
    // Later days keep the schedule's time of day, also after a day whose
    // time the clock skipped.
    while (c < limit) {
      if (MatchConditions(s_, c)) return Found(c, next);
      if (!calendar::StepToAllowedDay(&day, months, weeks)) return results::kNotFound;
      c = calendar::MakeInstant(day, time_of_day_, Local(s_));
      if (c == kInvalidDateTime) return results::kNotFound;
    }
    return results::kNotFound;
  }

 private:
  // The first allowed day whose time of day comes after `ref` (now when
  // invalid), no earlier than the day of scheduleFrom. The day's own time is
  // compared as an instant, so a day whose clock is set back does not fire
  // twice and one whose clock jumps forward still fires at its shifted time.
  bool Base(DateTime ref, Date* day, DateTime* at) const noexcept {
    DateTime b = ref != kInvalidDateTime ? ref : in_.now;
    const DateTime from = s_.conditions.scheduleFrom;
    if (Active(s_) && from != 0 && calendar::DayStartUtc(from) > b) b = calendar::DayStartUtc(from);
    Fields fields;
    if (!calendar::Break(b, Local(s_), &fields)) return false;
    *day = fields.date;
    if (calendar::Allowed(*day, month_mask_, week_mask_)) {
      *at = calendar::MakeInstant(*day, time_of_day_, Local(s_));
      if (*at != kInvalidDateTime && *at > b) return true;
    }
    if (!calendar::StepToAllowedDay(day, month_mask_, week_mask_)) return false;
    *at = calendar::MakeInstant(*day, time_of_day_, Local(s_));
    return *at != kInvalidDateTime;
  }

  const ScheduleBase& s_;
  const RuleInput& in_;
  std::uint32_t month_mask_;
  std::uint8_t week_mask_;
  std::uint32_t time_of_day_;
};

result_t ExactTimeRule(const ExactTimeSchedule& s, const RuleInput& in, DateTime* next) noexcept {
  const DateTime exact = s.exactTime;
  if (exact > kLatest) return results::kNotFound;
  // Once delivered at or after its time, never again.
  if (in.last_delivery != kInvalidDateTime && in.last_delivery >= exact) return results::kNotFound;
  if (CatchUp(s)) {
    *next = exact;
    if (const result_t r = ClampToConditions(s, false, in, next); r != results::kOk) return r;
    return Found(*next, next);
  }
  if (!Active(s)) return Found(exact, next);
  const ScheduleConditions& conditions = s.conditions;
  if (in.now > exact || (conditions.scheduleFrom != 0 && exact < conditions.scheduleFrom) ||
      (conditions.scheduleTo != 0 && exact >= conditions.scheduleTo) || !MatchConditions(s, exact))
    return results::kNotFound;
  return Found(exact, next);
}

result_t OnStartRule(const OnStartSchedule& s, const RuleInput& in, DateTime* next) noexcept {
  const DateTime at = in.start_time + std::uint64_t{s.delayInSeconds} * kTicksPerSecond;
  if (in.last_delivery != kInvalidDateTime && in.last_delivery >= at) return results::kAlreadyDone;
  *next = at;
  if (CatchUp(s)) {
    if (const result_t r = ClampToConditions(s, false, in, next); r != results::kOk) return r;
    return Found(*next, next);
  }
  if (!Active(s)) return Found(at, next);
  // Not raised to now: an on-start schedule is due once its window opens.
  const DateTime window = FindConditionsWindow(s.conditions, Local(s), false, at);
  if (window == kInvalidDateTime) return results::kNotFound;
  return Found(std::max(at, window), next);
}

}  // namespace

result_t NextTime(const AnyObject& schedule, const RuleInput& input, DateTime* next) noexcept {
  if (!schedule.object || !schedule.descriptor) return results::kNotFound;
  RuleInput in = input;
  if (in.now > kLatest) return results::kNotFound;
  if (in.start_time > kLatest) in.start_time = in.now;
  if (in.last_delivery > kLatest) in.last_delivery = kInvalidDateTime;

  const auto* seconds = ScheduleAs<SecondsSchedule>(schedule);
  const auto* daily = ScheduleAs<DailySchedule>(schedule);
  const auto* weekly = ScheduleAs<WeeklySchedule>(schedule);
  const auto* monthly = ScheduleAs<MonthlySchedule>(schedule);
  const auto* exact = ScheduleAs<ExactTimeSchedule>(schedule);
  const auto* on_start = ScheduleAs<OnStartSchedule>(schedule);
  const ScheduleBase* base = seconds   ? static_cast<const ScheduleBase*>(seconds)
                             : daily   ? static_cast<const ScheduleBase*>(daily)
                             : weekly  ? static_cast<const ScheduleBase*>(weekly)
                             : monthly ? static_cast<const ScheduleBase*>(monthly)
                             : exact   ? static_cast<const ScheduleBase*>(exact)
                                       : static_cast<const ScheduleBase*>(on_start);
  // A bare ScheduleBase or a foreign kind has no rule.
  if (!base) return results::kNotFound;
  const DateTime to = base->conditions.scheduleTo;
  if (Active(*base) && to != 0 && to <= in.now) return results::kNotFound;

  if (seconds) return SecondsRule(*seconds, in, next);
  if (daily) return DailyRule(*daily, in, next);
  if (weekly) {
    return DayRule(*weekly, in, 0x7FFFFFFF, static_cast<std::uint8_t>(weekly->weekDays & 0x7F),
                   weekly->timeOfDay)
        .Next(next);
  }
  if (monthly)
    return DayRule(*monthly, in, monthly->monthDays & 0x7FFFFFFF, 0x7F, monthly->timeOfDay)
        .Next(next);
  if (exact) return ExactTimeRule(*exact, in, next);
  return OnStartRule(*on_start, in, next);
}

}  // namespace zun::scheduler
