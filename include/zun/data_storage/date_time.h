// DateTime: the framework's one time value, a count of 100-nanosecond units
// since 1601-01-01 00:00:00 UTC (the Windows file time). It always means UTC;
// local time exists only as calendar fields (local_time.h).
#pragma once

#include <compare>
#include <cstdint>

namespace zun::datetime {

// Calendar fields of an instant, in the order of the Windows SYSTEMTIME.
struct SystemTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;        // 1..12
  std::uint16_t day_of_week = 0;  // 0 = Sunday; ignored when converting to DateTime
  std::uint16_t day = 0;          // 1..31
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t millisecond = 0;

  friend bool operator==(const SystemTime&, const SystemTime&) = default;
};

class DateTime {
 public:
  // Reserved values: 0 is "not set", all bits set is "invalid" (no time).
  static constexpr std::uint64_t kNotSet = 0;
  static constexpr std::uint64_t kInvalid = ~std::uint64_t{0};

  static constexpr std::uint64_t kTicksPerMicrosecond = 10;
  static constexpr std::uint64_t kTicksPerMillisecond = 10'000;
  static constexpr std::uint64_t kTicksPerSecond = 10'000'000;
  static constexpr std::uint64_t kTicksPerMinute = 600'000'000;
  static constexpr std::uint64_t kTicksPerDay = 864'000'000'000;
  // 1970-01-01 00:00:00 UTC.
  static constexpr std::uint64_t kUnixEpoch = 116'444'736'000'000'000;
  // The latest value that has calendar fields: 30828-09-14 02:48:05.4775807
  // UTC. Larger values (the invalid value among them) convert to nothing.
  static constexpr std::uint64_t kMaxConvertible = 0x7FFF'FFFF'FFFF'FFFF;

  constexpr DateTime() noexcept = default;
  constexpr explicit DateTime(std::uint64_t value) noexcept : value_(value) {}

  // The system clock.
  static DateTime Current() noexcept;

  // Fields in range (year 1601..30828, month 1..12, a day of that month,
  // hour < 24, minute < 60, second < 60, millisecond < 1000, and no later
  // than kMaxConvertible) give their instant; the day of week is not looked
  // at. Anything else throws TimeSystemError "Cannot convert system time to
  // file time" with 0x80000046.
  static DateTime FromSystemTime(const SystemTime& fields);

  // The instant of `month` 0..11 (January = 0) and the other fields as in
  // FromSystemTime, plus `microsecond` 0..999 times 10 units. Out-of-range
  // fields (a microsecond above 999 included) throw as FromSystemTime.
  static DateTime FromParts(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                            std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                            std::uint16_t millisecond, std::uint16_t microsecond = 0);

  // The UTC calendar fields. A value above kMaxConvertible throws
  // TimeSystemError "Cannot convert a file time to system time format" with
  // 0x80000046.
  SystemTime ToSystemTime() const;

  // Whole seconds since the Unix epoch, rounded toward zero (negative before
  // 1970). The invalid value means no time: converting it is a caller error
  // (internal check) and answers 0.
  std::int64_t UnixSeconds() const noexcept;

  constexpr std::uint64_t value() const noexcept { return value_; }
  constexpr bool is_set() const noexcept { return value_ != kNotSet; }
  constexpr bool is_invalid() const noexcept { return value_ == kInvalid; }

  friend constexpr auto operator<=>(DateTime, DateTime) noexcept = default;

 private:
  std::uint64_t value_ = kNotSet;
};

// ---- Calendar ----

constexpr bool IsLeapYear(unsigned year) noexcept {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days of `month` 0..11 (January = 0) in `year`; any other month answers 0.
constexpr unsigned DaysInMonth(unsigned month, unsigned year) noexcept {
  constexpr unsigned char kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month > 11) return 0;
  return month == 1 && IsLeapYear(year) ? 29u : kDays[month];
}

// Days of the year before the 1st of `month` 0..11; any other month answers 0.
constexpr unsigned DaysBeforeMonth(unsigned month, unsigned year) noexcept {
  constexpr unsigned short kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (month > 11) return 0;
  return kBefore[month] + (month > 1 && IsLeapYear(year) ? 1u : 0u);
}

}  // namespace zun::datetime
