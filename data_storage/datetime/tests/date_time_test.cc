/*
 * Checks the tick and calendar conversions in both directions, with fixed instants, a day-by-day
 * comparison against std::chrono, and inputs that must be refused. Refusals go through
 * ExpectTimeSystemError, which compares the exception's name, message and result code. The
 * remaining tests cover the Unix seconds, the current time and the month tables.
 */
#include "zun/data_storage/date_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/check/internal_check.h"
#include "zun/data_storage/time_system_error.h"
#include "zun/rtl/text_conversion.h"

namespace zun::datetime {
namespace {

constexpr std::uint64_t kDay = DateTime::kTicksPerDay;
constexpr std::uint16_t kNoWeekday = 0;

// Months count from 1, as in SystemTime. The weekday sits between month and day in the aggregate
// and is filled with 0, because FromSystemTime does not read it.
SystemTime Fields(std::uint16_t y, std::uint16_t mo, std::uint16_t d, std::uint16_t h = 0,
                  std::uint16_t mi = 0, std::uint16_t s = 0, std::uint16_t ms = 0) {
  return SystemTime{y, mo, kNoWeekday, d, h, mi, s, ms};
}

// Expects `body` to throw TimeSystemError with `message` and 0x80000046.
template <class F>
void ExpectTimeSystemError(F&& body, const char* message) {
  try {
    body();
    // Reached only when body returns normally; an exception of another type leaves the helper and
    // fails the test by itself.
    ADD_FAILURE() << "no TimeSystemError: " << message;
  } catch (const TimeSystemError& e) {
    EXPECT_STREQ(e.what(), "TimeSystemError");
    EXPECT_EQ(Narrow(e.message().view()), message);
    EXPECT_EQ(e.result(), results::kInvalidArgument);
    // The copy the boundary keeps carries the same code.
    std::unique_ptr<Exception> copy(e.Clone());
    EXPECT_EQ(static_cast<ResultCodeException&>(*copy).result(), results::kInvalidArgument);
  }
}

// The cases include both ends of the convertible range. The last instant has ticks below its 477th
// millisecond, which is why the way back is compared with the value cut to whole milliseconds.
TEST(DateTimeTest, KnownInstants) {
  const struct {
    std::uint64_t value;
    SystemTime fields;  // with the day of week
  } kCases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},  // a Monday
      {DateTime::kUnixEpoch, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {133'541'040'000'000'000, {2024, 3, 2, 5, 9, 20, 0, 0}},  // 2024-03-05 09:20 UTC, Tuesday
      {DateTime::kMaxConvertible, {30828, 9, 4, 14, 2, 48, 5, 477}},
  };
  for (const auto& c : kCases) {
    const SystemTime fields = DateTime(c.value).ToSystemTime();
    EXPECT_EQ(fields, c.fields) << c.value;
    // Back again, to the millisecond.
    EXPECT_EQ(DateTime::FromSystemTime(fields).value(),
              c.value - c.value % DateTime::kTicksPerMillisecond);
  }
  EXPECT_EQ(DateTime(DateTime::kUnixEpoch).UnixSeconds(), 0);
}

// The calendar against the standard library's, day by day over stretches of
// the whole range (leap days, century years, the 400-year rule).
TEST(DateTimeTest, AgreesWithTheStandardCalendar) {
  using namespace std::chrono;
  const sys_days day_1601 = sys_days(year{1601} / January / 1);
  // Each stretch is 1098 days, enough for three full years. Starting the year before a century
  // takes in 1700, 1900 and 2100, which have no leap day, and 2000 and 2400, which do.
  for (const int start : {1601, 1699, 1899, 1999, 2099, 2399, 9999, 30820}) {
    const sys_days first = sys_days(year{start} / January / 1);
    for (int i = 0; i < 3 * 366; ++i) {
      const year_month_day date{first + days{i}};
      const auto n = static_cast<std::uint64_t>((first + days{i} - day_1601).count());
      // Noon is a whole number of seconds, so nothing is cut off and the round trip below must be
      // exact.
      const std::uint64_t value = n * kDay + 12 * 3600 * DateTime::kTicksPerSecond;
      if (value > DateTime::kMaxConvertible) break;
      const SystemTime f = DateTime(value).ToSystemTime();
      // ASSERT ends the test at the first wrong day instead of reporting each day that follows.
      ASSERT_EQ(f.year, static_cast<int>(date.year())) << value;
      ASSERT_EQ(f.month, static_cast<unsigned>(date.month())) << value;
      ASSERT_EQ(f.day, static_cast<unsigned>(date.day())) << value;
      // Both sides number the weekdays from Sunday as 0.
      ASSERT_EQ(f.day_of_week, weekday(date).c_encoding()) << value;
      ASSERT_EQ(f.hour, 12);
      ASSERT_EQ(DateTime::FromSystemTime(f).value(), value);
    }
  }
}

// The entries sit just outside a limit where they can: 1900-02-29 fails because 1900 is no leap
// year. The two September 30828 entries have valid fields and a permitted year, so only the
// comparison with the last convertible second refuses them.
TEST(DateTimeTest, RefusesFieldsOutOfRange) {
  const SystemTime kRefused[] = {
      Fields(1600, 12, 31),
      Fields(1601, 0, 1),
      Fields(2024, 13, 1),
      Fields(2024, 1, 0),
      Fields(1900, 2, 29),
      Fields(2024, 2, 30),
      Fields(2023, 4, 31),
      Fields(2024, 1, 1, 24),
      Fields(2024, 1, 1, 0, 60),
      Fields(2024, 1, 1, 0, 0, 60),  // no leap seconds
      Fields(2024, 1, 1, 0, 0, 0, 1000),
      Fields(30828, 9, 15),
      Fields(30828, 9, 14, 2, 48, 6),  // past the last convertible instant
      Fields(30829, 1, 1),
  };
  for (const SystemTime& f : kRefused) {
    SCOPED_TRACE(std::to_string(f.year) + "-" + std::to_string(f.month) + "-" +
                 std::to_string(f.day));
    ExpectTimeSystemError([&] { DateTime::FromSystemTime(f); },
                          "Cannot convert system time to file time");
  }
  // The day of week is not looked at.
  SystemTime f = Fields(2024, 2, 29);
  // 2024-02-29 was a Thursday, so the 6 set here must come back as 4, computed from the date.
  f.day_of_week = 6;
  EXPECT_EQ(DateTime::FromSystemTime(f).ToSystemTime().day_of_week, 4);
}

// kMaxConvertible + 1 is the smallest value that must be refused.
TEST(DateTimeTest, RefusesValuesWithoutCalendarFields) {
  for (const std::uint64_t value : {DateTime::kMaxConvertible + 1, DateTime::kInvalid}) {
    ExpectTimeSystemError([&] { DateTime(value).ToSystemTime(); },
                          "Cannot convert a file time to system time format");
  }
}

// Month 2 is March here, and 999 microseconds add 9990 ticks. In the last case the fields up to
// the millisecond convert on their own, and only the added microseconds pass the limit.
TEST(DateTimeTest, FromPartsTakesMonthsFromZeroAndAddsMicroseconds) {
  const DateTime base = DateTime::FromSystemTime(Fields(2026, 3, 5, 7, 8, 9, 123));
  EXPECT_EQ(DateTime::FromParts(2026, 2, 5, 7, 8, 9, 123), base);
  EXPECT_EQ(DateTime::FromParts(2026, 2, 5, 7, 8, 9, 123, 999).value(), base.value() + 9990);
  ExpectTimeSystemError([] { DateTime::FromParts(2026, 12, 1, 0, 0, 0, 0); },
                        "Cannot convert system time to file time");
  ExpectTimeSystemError([] { DateTime::FromParts(2026, 0, 1, 0, 0, 0, 0, 1000); },
                        "Cannot convert system time to file time");
  // The microseconds must not carry the value past the convertible range.
  ExpectTimeSystemError([] { DateTime::FromParts(30828, 8, 14, 2, 48, 5, 477, 999); },
                        "Cannot convert system time to file time");
}

// The values one tick off a whole second tell truncation from rounding down: the epoch less one
// second and one tick gives -1, where rounding down would give -2.
TEST(DateTimeTest, UnixSecondsRoundTowardZero) {
  constexpr std::uint64_t kSecond = DateTime::kTicksPerSecond;
  EXPECT_EQ(DateTime(DateTime::kUnixEpoch + kSecond - 1).UnixSeconds(), 0);
  EXPECT_EQ(DateTime(DateTime::kUnixEpoch - 1).UnixSeconds(), 0);
  EXPECT_EQ(DateTime(DateTime::kUnixEpoch - kSecond - 1).UnixSeconds(), -1);
  // 1601 to 1970 is 134774 days of 86400 seconds.
  EXPECT_EQ(DateTime(0).UnixSeconds(), -11'644'473'600);
  EXPECT_EQ(DateTime(133'541'040'000'000'000).UnixSeconds(), 1'709'630'400);
}

// Lets the hook below, a lambda without captures, report how often it ran.
int g_checks = 0;

TEST(DateTimeTest, TheInvalidValueHasNoUnixSeconds) {
  g_checks = 0;
  const auto previous = platform::SetInternalCheckHook([](const char*, int) { ++g_checks; });
  EXPECT_EQ(DateTime(DateTime::kInvalid).UnixSeconds(), 0);
  // The hook is process-wide state, so the former one goes back before later tests run.
  platform::SetInternalCheckHook(previous);
  EXPECT_EQ(g_checks, 1);
}

TEST(DateTimeTest, CurrentIsNowInUtc) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  // The two clocks are read one after the other, so a few seconds of difference are allowed. Local
  // time taken for UTC would be off by the zone's whole offset.
  EXPECT_LE(std::abs(DateTime::Current().UnixSeconds() - seconds), 5);
}

// These helpers take months from 0, so index 1 is February.
TEST(CalendarTest, LeapYearsAndMonths) {
  for (const unsigned y : {2000u, 2024u, 1600u, 2400u}) EXPECT_TRUE(IsLeapYear(y)) << y;
  for (const unsigned y : {1900u, 2100u, 2023u, 1601u}) EXPECT_FALSE(IsLeapYear(y)) << y;
  EXPECT_EQ(DaysInMonth(1, 2000), 29u);
  EXPECT_EQ(DaysInMonth(1, 1900), 28u);
  const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned before = 0;
  for (unsigned m = 0; m < 12; ++m) {
    EXPECT_EQ(DaysInMonth(m, 2023), kDays[m]) << m;
    EXPECT_EQ(DaysBeforeMonth(m, 2023), before) << m;
    // The leap day counts only for months after February: March starts after 60 days in 2024 and
    // after 59 in 2023.
    EXPECT_EQ(DaysBeforeMonth(m, 2024), before + (m > 1 ? 1 : 0)) << m;
    before += kDays[m];
  }
  EXPECT_EQ(DaysBeforeMonth(2, 2023), 59u);
  EXPECT_EQ(DaysBeforeMonth(2, 2024), 60u);
  // An index past December gives 0 days rather than an error.
  EXPECT_EQ(DaysInMonth(12, 2024), 0u);
  EXPECT_EQ(DaysBeforeMonth(12, 2024), 0u);
}

}  // namespace
}  // namespace zun::datetime
