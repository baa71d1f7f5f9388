// Calendar fields of schedule instants, in UTC or in local time, and the
// steps from one allowed day to the next. Nothing here throws: an instant
// without calendar fields, or fields without an instant, is answered as such.
#pragma once

#include <cstdint>

#include "zun/serialization/schedule_types.h"

namespace zun::scheduler::calendar {

inline constexpr std::uint64_t kTicksPerSecond = 10'000'000;
inline constexpr std::uint64_t kTicksPerDay = 86'400 * kTicksPerSecond;
inline constexpr std::uint32_t kSecondsPerDay = 86'400;
// How far every day search and stepping loop looks ahead.
inline constexpr unsigned kSearchDays = 367;

struct Date {
  std::uint16_t year = 0;
  std::uint8_t month = 0;     // 1..12
  std::uint8_t day = 0;       // 1..31
  std::uint8_t week_bit = 0;  // 0x01 Monday .. 0x20 Saturday, 0x40 Sunday

  friend bool operator==(const Date&, const Date&) = default;
};

struct Fields {
  Date date;
  std::uint32_t time_of_day = 0;  // seconds after midnight; milliseconds dropped
};

// The weekday bit of a day of week counted from Sunday = 0.
constexpr std::uint8_t WeekBit(unsigned day_of_week) noexcept {
  return static_cast<std::uint8_t>(day_of_week == 0 ? 0x40 : 1u << (day_of_week - 1));
}
constexpr std::uint32_t MonthDayBit(unsigned day) noexcept { return 1u << (day - 1); }

constexpr bool Allowed(const Date& date, std::uint32_t month_mask,
                       std::uint8_t week_mask) noexcept {
  return (month_mask & MonthDayBit(date.day)) != 0 && (week_mask & date.week_bit) != 0;
}

// `t` broken into fields in local time (`local`) or UTC. False when `t`, or
// its local counterpart, has no calendar fields.
bool Break(DateTime t, bool local, Fields* out) noexcept;

// The instant of `date` at `time_of_day` seconds, read as local time
// (`local`) or UTC; kInvalidDateTime when the date or a time of day of 86400
// or more has no instant.
//
// Local time around a change of the zone's offset takes the offset in force
// before the change: a time that the clock skips (02:30 when it jumps from
// 02:00 to 03:00) comes out as late as the jump (03:30), and a time that the
// clock shows twice is its first occurrence.
DateTime MakeInstant(const Date& date, std::uint32_t time_of_day, bool local) noexcept;

// The local zone's offset east of UTC at `t`, in 100 ns units (0 when it
// cannot be read).
std::int64_t LocalOffsetTicks(DateTime t) noexcept;

// The day after `date`.
Date NextDay(const Date& date) noexcept;

// Advances `date` to the first later day that is allowed by both masks,
// testing at most kSearchDays days. False when none is (`date` is then past
// the days tested).
bool StepToAllowedDay(Date* date, std::uint32_t month_mask, std::uint8_t week_mask) noexcept;

// 00:00:00.000 UTC of the day of `t`.
constexpr DateTime DayStartUtc(DateTime t) noexcept { return t - t % kTicksPerDay; }

}  // namespace zun::scheduler::calendar
