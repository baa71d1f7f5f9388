#include "zun/data_storage/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/time_zone/local_time_offset.h"
#include "zun/data_storage/time_system_error.h"
#include "zun/rtl/text_conversion.h"

namespace zun::datetime {
namespace {

// Runs each test under a zone of its choice and gives the process its own
// zone back afterwards.
class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  static void UseZone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

DateTime Utc(std::uint16_t y, std::uint16_t mo, std::uint16_t d, std::uint16_t h, std::uint16_t mi,
             std::uint16_t s, std::uint16_t ms = 0) {
  return DateTime::FromSystemTime(SystemTime{y, mo, 0, d, h, mi, s, ms});
}

struct Transition {
  const char* zone;
  DateTime utc;
  // Local fields: year, month 1..12, day, hour, minute, second.
  std::uint16_t year, month, day, hour, minute, second;
  bool daylight;
  std::int64_t bias;  // minutes, local = UTC - bias
  std::uint16_t day_of_year, day_of_week;
};

// The last second before and the first second of each change, as the
// time-zone database gives them.
const Transition kTransitions[] = {
    // Europe: summer in the middle of the year.
    {"Europe/Berlin", Utc(2024, 3, 31, 0, 59, 59), 2024, 3, 31, 1, 59, 59, false, -60, 90, 0},
    {"Europe/Berlin", Utc(2024, 3, 31, 1, 0, 0), 2024, 3, 31, 3, 0, 0, true, -120, 90, 0},
    {"Europe/Berlin", Utc(2024, 10, 27, 0, 59, 59), 2024, 10, 27, 2, 59, 59, true, -120, 300, 0},
    {"Europe/Berlin", Utc(2024, 10, 27, 1, 0, 0), 2024, 10, 27, 2, 0, 0, false, -60, 300, 0},
    // Southern hemisphere: daylight time spans the turn of the year.
    {"Australia/Sydney", Utc(2024, 1, 15, 12, 0, 0), 2024, 1, 15, 23, 0, 0, true, -660, 14, 1},
    {"Australia/Sydney", Utc(2024, 4, 6, 15, 59, 59), 2024, 4, 7, 2, 59, 59, true, -660, 97, 0},
    {"Australia/Sydney", Utc(2024, 4, 6, 16, 0, 0), 2024, 4, 7, 2, 0, 0, false, -600, 97, 0},
    {"Australia/Sydney", Utc(2024, 7, 15, 12, 0, 0), 2024, 7, 15, 22, 0, 0, false, -600, 196, 1},
    {"Australia/Sydney", Utc(2024, 10, 5, 15, 59, 59), 2024, 10, 6, 1, 59, 59, false, -600, 279, 0},
    {"Australia/Sydney", Utc(2024, 10, 5, 16, 0, 0), 2024, 10, 6, 3, 0, 0, true, -660, 279, 0},
    // Rules that changed: the last daylight period, then none from 2019 on.
    {"America/Sao_Paulo", Utc(2018, 11, 4, 2, 59, 59), 2018, 11, 3, 23, 59, 59, false, 180, 306, 6},
    {"America/Sao_Paulo", Utc(2018, 11, 4, 3, 0, 0), 2018, 11, 4, 1, 0, 0, true, 120, 307, 0},
    {"America/Sao_Paulo", Utc(2019, 2, 17, 1, 59, 59), 2019, 2, 16, 23, 59, 59, true, 120, 46, 6},
    {"America/Sao_Paulo", Utc(2019, 2, 17, 2, 0, 0), 2019, 2, 16, 23, 0, 0, false, 180, 46, 6},
    {"America/Sao_Paulo", Utc(2020, 1, 15, 12, 0, 0), 2020, 1, 15, 9, 0, 0, false, 180, 14, 3},
    {"UTC", Utc(2024, 7, 1, 12, 0, 0), 2024, 7, 1, 12, 0, 0, false, 0, 182, 1},
};

TEST_F(LocalTimeTest, FollowsTheTimeZoneDatabaseAcrossTransitions) {
  for (const Transition& t : kTransitions) {
    UseZone(t.zone);
    const DateTime time(t.utc.value() + 789 * DateTime::kTicksPerMillisecond);
    SCOPED_TRACE(std::string(t.zone) + " " + std::to_string(t.utc.UnixSeconds()));
    const DateTimeParts parts = ToLocalParts(time);
    EXPECT_EQ(parts.year, t.year);
    EXPECT_EQ(parts.month, t.month - 1);
    EXPECT_EQ(parts.day, t.day);
    EXPECT_EQ(parts.hour, t.hour);
    EXPECT_EQ(parts.minute, t.minute);
    EXPECT_EQ(parts.second, t.second);
    EXPECT_EQ(parts.millisecond, 789);
    EXPECT_EQ(parts.day_of_year, t.day_of_year);
    EXPECT_EQ(parts.day_of_week, t.day_of_week);
    EXPECT_EQ(parts.daylight, t.daylight);

    bool daylight = true;
    EXPECT_EQ(LocalBias(time, daylight), t.bias);
    EXPECT_EQ(daylight, t.daylight);
  }
}

TEST_F(LocalTimeTest, WithoutTheDaylightFlagTheBiasIsStandardTime) {
  const struct {
    const char* zone;
    DateTime utc;
    std::int64_t bias;
  } kCases[] = {
      {"Europe/Berlin", Utc(2024, 7, 1, 12, 0, 0), -60},
      {"Europe/Berlin", Utc(2024, 1, 1, 12, 0, 0), -60},
      {"Australia/Sydney", Utc(2024, 1, 15, 12, 0, 0), -600},
      {"America/Sao_Paulo", Utc(2019, 1, 1, 12, 0, 0), 180},
  };
  for (const auto& c : kCases) {
    UseZone(c.zone);
    bool daylight = false;
    EXPECT_EQ(LocalBias(c.utc, daylight), c.bias) << c.zone;
    EXPECT_FALSE(daylight) << c.zone;
  }
}

TEST_F(LocalTimeTest, AChangedZoneTakesEffectAtTheNextConversion) {
  const DateTime noon = Utc(2024, 7, 1, 12, 0, 0);
  UseZone("Europe/Berlin");
  EXPECT_EQ(ToLocalParts(noon).hour, 14);
  // Only the environment changes; the conversion looks the zone up itself.
  ::setenv("TZ", "Australia/Sydney", 1);
  EXPECT_EQ(ToLocalParts(noon).hour, 22);
}

// Offsets of local mean time are not whole minutes: the fields follow the
// exact offset, the bias is cut to minutes.
TEST_F(LocalTimeTest, OffsetsOfSecondsAndTheEdgesOfTheRange) {
  UseZone("Europe/Berlin");  // +0:53:28 before standard time
  const DateTimeParts first = ToLocalParts(DateTime(0));
  EXPECT_EQ(first.year, 1601);
  EXPECT_EQ(first.hour, 0);
  EXPECT_EQ(first.minute, 53);
  EXPECT_EQ(first.second, 28);
  bool daylight = true;
  EXPECT_EQ(LocalBias(DateTime(0), daylight), -53);

  UseZone("America/Sao_Paulo");  // -3:06:28: local time would fall before 1601
  const DateTime earliest = Utc(1601, 1, 1, 3, 6, 28);
  EXPECT_EQ(ToLocalParts(earliest).day, 1);
  for (const DateTime refused : {DateTime(earliest.value() - 1), DateTime(DateTime::kInvalid)}) {
    try {
      ToLocalParts(refused);
      ADD_FAILURE() << "no TimeSystemError";
    } catch (const TimeSystemError& e) {
      EXPECT_EQ(Narrow(e.message().view()), "Cannot convert a file time to system time format");
    }
  }
}

TEST(LocalTimeOffsetTest, RefusesWhatTheCalendarCannotHold) {
  platform::LocalTimeOffset offset{123, true};
  EXPECT_FALSE(platform::GetLocalTimeOffset(std::numeric_limits<std::int64_t>::max(), &offset));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorArithmeticOverflow);
  EXPECT_EQ(offset.seconds_east, 123);
  EXPECT_FALSE(platform::GetLocalTimeOffset(0, nullptr));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
}

}  // namespace
}  // namespace zun::datetime
