/*
 * Converts between 100-nanosecond ticks counted from 1601-01-01 UTC and calendar fields.
 * DaysSince1601 and DateOfDay are inverses that carry the date part, while the time of day is
 * plain division. FromParts builds on FromSystemTime, so both apply the same field checks. Both
 * directions share the upper limit kMaxConvertible and throw beyond it.
 */
#include "zun/data_storage/date_time.h"

#include "data_storage/datetime/time_errors.h"
#include "platform/check/internal_check.h"
#include "platform/errors/win32_error.h"
#include "platform/time/file_time.h"
#include "zun/rtl/exception.h"

namespace zun::datetime {
namespace {

// Days from 1601-01-01 to the given date of the proleptic Gregorian calendar
// (the civil-days algorithm, counted in 400-year eras from March 1).
std::int64_t DaysSince1601(std::int64_t year, unsigned month, unsigned day) noexcept {
  // January and February count as the last months of the previous year, which puts the leap day at
  // the end of the counted year.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = year / 400;  // years are positive here
  const std::int64_t year_of_era = year - era * 400;
  // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31 for
  // April, 337 for February.
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  constexpr std::int64_t kMarch1Year0To1601 = 584694;  // days from 0000-03-01 to 1601-01-01
  // For 1601-01-01 the year becomes 1600, so era is 4 and day_of_era 306: 584388 + 306 - 584694 =
  // 0.
  return era * 146097 + day_of_era - kMarch1Year0To1601;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

CivilDate DateOfDay(std::int64_t days_since_1601) noexcept {
  const std::int64_t z = days_since_1601 + 584694;  // days since 0000-03-01
  const std::int64_t era = z / 146097;
  const std::int64_t day_of_era = z - era * 146097;
  // The corrections take out the leap days so that 365 divides evenly. The last one matters only
  // on day 146096, the era's closing February 29, which would otherwise give year 400 instead of
  // 399.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Inverts the month formula: day_of_year 306 gives mp 10, which is January, and day 1.
  const std::int64_t mp = (5 * day_of_year + 2) / 153;
  const unsigned day = static_cast<unsigned>(day_of_year - (153 * mp + 2) / 5 + 1);
  const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

[[noreturn]] void ThrowFieldsRefused() {
  ZUN_THROW_TIME_SYSTEM_ERROR(detail::kSystemTimeToFileTimeFailed,
                              platform::kErrorInvalidParameter);
}

}  // namespace

DateTime DateTime::Current() noexcept { return DateTime(platform::GetSystemTimeAsFileTime()); }

DateTime DateTime::FromSystemTime(const SystemTime& f) {
  // The month is checked before DaysInMonth uses it as a zero-based index. day_of_week is not
  // read, so a wrong one is ignored.
  if (f.year < 1601 || f.year > 30828 || f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > DaysInMonth(f.month - 1u, f.year) || f.hour > 23 || f.minute > 59 || f.second > 59 ||
      f.millisecond > 999) {
    ThrowFieldsRefused();
  }
  const auto days = static_cast<std::uint64_t>(DaysSince1601(f.year, f.month, f.day));
  // 30828 is the year of kMaxConvertible: its later days overflow the range.
  const std::uint64_t time_of_day = f.hour * 3600ull + f.minute * 60ull + f.second;
  const std::uint64_t seconds = days * 86400ull + time_of_day;
  // The limit is compared in two steps, whole seconds and then the rest. In the last second,
  // 30828-09-14 02:48:05, 477 ms still passes and 478 ms is refused.
  constexpr std::uint64_t kMaxSeconds = kMaxConvertible / kTicksPerSecond;
  if (seconds > kMaxSeconds) ThrowFieldsRefused();
  const std::uint64_t sub_second = f.millisecond * kTicksPerMillisecond;
  if (seconds == kMaxSeconds && sub_second > kMaxConvertible % kTicksPerSecond)
    ThrowFieldsRefused();
  return DateTime(seconds * kTicksPerSecond + sub_second);
}

DateTime DateTime::FromParts(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                             std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                             std::uint16_t millisecond, std::uint16_t microsecond) {
  // Months run from 0 to 11 here, but from 1 to 12 in SystemTime.
  if (month > 11 || microsecond > 999) ThrowFieldsRefused();
  SystemTime fields;
  fields.year = year;
  fields.month = static_cast<std::uint16_t>(month + 1);
  fields.day = day;
  fields.hour = hour;
  fields.minute = minute;
  fields.second = second;
  fields.millisecond = millisecond;
  const DateTime base = FromSystemTime(fields);
  const std::uint64_t extra = microsecond * kTicksPerMicrosecond;
  // extra is at most 9990 ticks, so the subtraction cannot wrap.
  if (base.value_ > kMaxConvertible - extra) ThrowFieldsRefused();
  return DateTime(base.value_ + extra);
}

SystemTime DateTime::ToSystemTime() const {
  // This also refuses kInvalid, which lies above the limit.
  if (value_ > kMaxConvertible) {
    ZUN_THROW_TIME_SYSTEM_ERROR(detail::kFileTimeToSystemTimeFailed,
                                platform::kErrorInvalidParameter);
  }
  const std::uint64_t days = value_ / kTicksPerDay;
  const std::uint64_t in_day = value_ % kTicksPerDay;
  const CivilDate date = DateOfDay(static_cast<std::int64_t>(days));
  const std::uint64_t seconds = in_day / kTicksPerSecond;
  SystemTime f;
  f.year = static_cast<std::uint16_t>(date.year);
  f.month = static_cast<std::uint16_t>(date.month);
  f.day = static_cast<std::uint16_t>(date.day);
  f.day_of_week = static_cast<std::uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  f.hour = static_cast<std::uint16_t>(seconds / 3600);
  f.minute = static_cast<std::uint16_t>(seconds / 60 % 60);
  f.second = static_cast<std::uint16_t>(seconds % 60);
  // Ticks below a millisecond are dropped, so a round trip can lose them.
  f.millisecond = static_cast<std::uint16_t>(in_day % kTicksPerSecond / kTicksPerMillisecond);
  return f;
}

// Rounds toward zero on both sides of 1970: one tick before the epoch gives 0, not -1.
std::int64_t DateTime::UnixSeconds() const noexcept {
  if (!ZUN_INTERNAL_CHECK(value_ != kInvalid)) return 0;
  // The smaller value is subtracted from the larger, since the unsigned difference would wrap
  // otherwise.
  if (value_ >= kUnixEpoch)
    return static_cast<std::int64_t>((value_ - kUnixEpoch) / kTicksPerSecond);
  return -static_cast<std::int64_t>((kUnixEpoch - value_) / kTicksPerSecond);
}

}  // namespace zun::datetime
