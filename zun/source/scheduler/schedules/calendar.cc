/*
 * Turns instants into calendar fields and back, in UTC or local time, and walks dates day by day
 * against month-day and weekday masks. Going back from local fields is the hard part: the zone's
 * offset depends on the instant being sought, so it is probed on both sides of the wall time. The
 * functions keep no state and report failure through their return values.
 */
#include "zun/source/scheduler/schedules/calendar.h"

#include <algorithm>

#include "platform/time_zone/local_time_offset.h"
#include "zun/data_storage/date_time.h"
#include "zun/data_storage/local_time.h"

namespace zun::scheduler::calendar {
namespace {

constexpr std::uint64_t kMaxConvertible = datetime::DateTime::kMaxConvertible;

std::int64_t UnixSecondOf(DateTime t) noexcept {
  constexpr std::uint64_t kEpoch = datetime::DateTime::kUnixEpoch;
  if (t >= kEpoch) return static_cast<std::int64_t>((t - kEpoch) / kTicksPerSecond);
  // Rounds up before negating, so the result is the floor here too: half a second before the epoch
  // gives -((5,000,000 + 9,999,999) / 10,000,000) = -1, not 0.
  return -static_cast<std::int64_t>((kEpoch - t + kTicksPerSecond - 1) / kTicksPerSecond);
}

}  // namespace

std::int64_t LocalOffsetTicks(DateTime t) noexcept {
  platform::LocalTimeOffset offset;
  if (!platform::GetLocalTimeOffset(UnixSecondOf(t), &offset)) return 0;
  return std::int64_t{offset.seconds_east} * static_cast<std::int64_t>(kTicksPerSecond);
}

bool Break(DateTime t, bool local, Fields* out) noexcept {
  if (t > kMaxConvertible) return false;
  try {
    if (local) {
      const datetime::DateTimeParts parts = datetime::ToLocalParts(datetime::DateTime(t));
      // Local parts count months from 0, Date from 1; the system time below needs no such shift.
      out->date = {parts.year, static_cast<std::uint8_t>(parts.month + 1),
                   static_cast<std::uint8_t>(parts.day), WeekBit(parts.day_of_week)};
      out->time_of_day = parts.hour * 3600u + parts.minute * 60u + parts.second;
    } else {
      const datetime::SystemTime fields = datetime::DateTime(t).ToSystemTime();
      out->date = {fields.year, static_cast<std::uint8_t>(fields.month),
                   static_cast<std::uint8_t>(fields.day), WeekBit(fields.day_of_week)};
      out->time_of_day = fields.hour * 3600u + fields.minute * 60u + fields.second;
    }
    return true;
  } catch (...) {
    // Only instants far beyond any schedule's reach have no fields.
    return false;
  }
}

DateTime MakeInstant(const Date& date, std::uint32_t time_of_day, bool local) noexcept {
  if (time_of_day >= kSecondsPerDay || date.year < 1601 || date.year > 30827 || date.month < 1 ||
      date.month > 12 || date.day < 1 ||
      date.day > datetime::DaysInMonth(date.month - 1u, date.year))
    return kInvalidDateTime;
  datetime::SystemTime fields;
  fields.year = date.year;
  fields.month = date.month;
  fields.day = date.day;
  fields.hour = static_cast<std::uint16_t>(time_of_day / 3600);
  fields.minute = static_cast<std::uint16_t>(time_of_day / 60 % 60);
  fields.second = static_cast<std::uint16_t>(time_of_day % 60);
  DateTime naive;
  try {
    naive = datetime::DateTime::FromSystemTime(fields).value();
  } catch (...) {
    return kInvalidDateTime;
  }
  if (!local) return naive;

  // The offsets a day before and after cover every instant the fields can
  // stand for (no zone is more than 14 hours from UTC).
  const auto wall = static_cast<std::int64_t>(naive);
  const std::int64_t day = static_cast<std::int64_t>(kTicksPerDay);
  // The clamp keeps the probe from going negative in the first days of 1601, where the cast would
  // make it huge.
  const std::int64_t before = LocalOffsetTicks(static_cast<DateTime>(std::max(wall - day, day)));
  const std::int64_t after = LocalOffsetTicks(static_cast<DateTime>(wall + day));
  std::int64_t t = wall - before;
  if (before != after) {
    const std::int64_t t_after = wall - after;
    // An offset holds if it is in force at the instant it yields. When +1 h becomes +2 h at 01:00
    // UTC, 02:30 gives 01:30 UTC (now +2 h) and 00:30 UTC (still +1 h): neither holds, and 01:30
    // UTC, shown as 03:30, stays.
    const bool before_holds = LocalOffsetTicks(static_cast<DateTime>(t)) == before;
    const bool after_holds = LocalOffsetTicks(static_cast<DateTime>(t_after)) == after;
    if (before_holds && after_holds) {
      t = std::min(t, t_after);  // shown twice: the first time
    } else if (after_holds) {
      t = t_after;
    }
    // Neither: a skipped time, taken with the offset before the jump.
  }
  // An eastern offset can push a time on the first day of 1601 below zero, so the sign is tested
  // before the cast.
  if (t < 0 || static_cast<DateTime>(t) > kMaxConvertible) return kInvalidDateTime;
  return static_cast<DateTime>(t);
}

Date NextDay(const Date& date) noexcept {
  Date next = date;
  // The weekday is carried on from the given date, not computed, so that date's bit must already
  // be right. Sunday's 0x40 wraps to Monday's 0x01.
  next.week_bit = static_cast<std::uint8_t>(date.week_bit >= 0x40 ? 0x01 : date.week_bit << 1);
  if (++next.day > datetime::DaysInMonth(date.month - 1u, date.year)) {
    next.day = 1;
    if (++next.month > 12) {
      next.month = 1;
      ++next.year;
    }
  }
  return next;
}

bool StepToAllowedDay(Date* date, std::uint32_t month_mask, std::uint8_t week_mask) noexcept {
  for (unsigned i = 0; i < kSearchDays; ++i) {
    *date = NextDay(*date);
    if (Allowed(*date, month_mask, week_mask)) return true;
  }
  return false;
}

}  // namespace zun::scheduler::calendar
