// The anchor grid of the periodic kinds and the search along it for the
// first point inside the conditions.
#include <algorithm>

#include "zun/source/scheduler/schedules/calendar.h"
#include "zun/source/scheduler/schedules/fire_rules.h"

namespace zun::scheduler {
namespace {

using calendar::Date;
using calendar::Fields;
using calendar::kTicksPerDay;
using calendar::kTicksPerSecond;

constexpr std::int64_t kSecond = static_cast<std::int64_t>(kTicksPerSecond);

// Floor division and its non-negative remainder.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) noexcept {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}
std::int64_t FloorMod(std::int64_t a, std::int64_t b) noexcept { return a - FloorDiv(a, b) * b; }

// The first instant after `t` whose offset differs from t's, when one comes
// within `span`; else kInvalidDateTime. Found to the tick before it changes,
// so nothing at or after the change lies before the answer.
DateTime OffsetChangeAfter(DateTime t, DateTime span) noexcept {
  const std::int64_t offset = calendar::LocalOffsetTicks(t);
  DateTime low = t, high = t + span;
  if (calendar::LocalOffsetTicks(high) == offset) return kInvalidDateTime;
  while (high - low > kTicksPerSecond) {
    const DateTime middle = low + (high - low) / 2;
    (calendar::LocalOffsetTicks(middle) == offset ? low : high) = middle;
  }
  return low + 1;
}

// A time before which no instant after `t` can lie in a window, given t's
// fields (which lie in none): the start of the window of t's own day when
// that is still to come, else of the next allowed day, taken at the largest
// offset the zone has around it. kInvalidDateTime when no window comes
// within the search span.
DateTime NextChance(const ScheduleConditions& conditions, const Fields& fields, bool local,
                    DateTime t) noexcept {
  Date day = fields.date;
  const bool later_today = calendar::Allowed(day, conditions.monthDays, conditions.weekDays) &&
                           fields.time_of_day < conditions.from;
  // No allowed day in the next 367: none comes before any limit of a walk
  // that starts at t.
  if (!later_today && !calendar::StepToAllowedDay(&day, conditions.monthDays, conditions.weekDays))
    return kInvalidDateTime;
  const DateTime wall = calendar::MakeInstant(day, conditions.from, false);
  if (wall == kInvalidDateTime) return kInvalidDateTime;
  if (!local) return wall;
  const std::int64_t largest =
      std::max({calendar::LocalOffsetTicks(wall - kTicksPerDay), calendar::LocalOffsetTicks(wall),
                calendar::LocalOffsetTicks(wall + kTicksPerDay)});
  DateTime bound = static_cast<DateTime>(static_cast<std::int64_t>(wall) - largest);
  // A clock set back later today shows times of day again that t has
  // passed: nothing is skipped beyond such a change.
  const DateTime change = OffsetChangeAfter(t, 26 * 3600 * kTicksPerSecond);
  if (change != kInvalidDateTime) bound = std::min(bound, change);
  return bound;
}

}  // namespace

DateTime GridAfter(DateTime ref, DateTime anchor, std::uint64_t period, DateTime now) noexcept {
  if (now < anchor || ref == kInvalidDateTime) return anchor + period;
  // Whole seconds from the anchor, rounded down also before it, so the
  // answer is the grid point after ref (plus ref's fraction) on both sides.
  const std::int64_t delta = static_cast<std::int64_t>(ref) - static_cast<std::int64_t>(anchor);
  const std::int64_t seconds = FloorDiv(delta, kSecond);
  const auto period_seconds = static_cast<std::int64_t>(period / kTicksPerSecond);
  const std::int64_t past = FloorMod(seconds, period_seconds);
  return ref + static_cast<std::uint64_t>(period_seconds - past) * kTicksPerSecond;
}

DateTime FirstMatchOnGrid(const ScheduleBase& schedule, DateTime first, std::uint64_t period,
                          DateTime limit) noexcept {
  const ScheduleConditions& conditions = schedule.conditions;
  const bool local = schedule.timeType == 0;
  if (period == 0 || conditions.from >= calendar::kSecondsPerDay) return kInvalidDateTime;
  DateTime t = first;
  while (t < limit) {
    Fields fields;
    // Later points have no fields either.
    if (!calendar::Break(t, local, &fields)) return kInvalidDateTime;
    if (MatchFields(conditions, fields)) return t;
    const DateTime bound = NextChance(conditions, fields, local, t);
    if (bound == kInvalidDateTime) return kInvalidDateTime;
    const std::uint64_t steps = bound > t ? (bound - t + period - 1) / period : 1;
    if (steps > (limit - t) / period + 1) return kInvalidDateTime;
    t += steps * period;
  }
  return kInvalidDateTime;
}

namespace detail {

DateTime WalkToMatch(const ScheduleBase& schedule, DateTime first, std::uint64_t period,
                     DateTime limit) noexcept {
  if (period == 0) return kInvalidDateTime;
  for (DateTime t = first; t < limit; t += period) {
    if (MatchConditions(schedule, t)) return t;
  }
  return kInvalidDateTime;
}

}  // namespace detail
}  // namespace zun::scheduler
