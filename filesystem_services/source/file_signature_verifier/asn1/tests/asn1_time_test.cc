/*
 * Checks ParseAsn1Time, which turns an ASN.1 time text into a 64-bit tick count, with a flag
 * choosing between two-digit and four-digit years. Table rows pair a text with its expected
 * outcome, and Utc builds the expected ticks from calendar parts. Malformed texts must give a
 * result code and leave the output alone. Texts without a zone depend on the process-wide TZ
 * setting, so their fixture sets it and puts it back.
 */
#include "filesystem_services/source/file_signature_verifier/asn1/asn1_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "zun/data_storage/date_time.h"
#include "zun/data_storage/time_system_error.h"

namespace zun::filesystem_services::asn1 {
namespace {

using datetime::DateTime;

// Month 1..12.
std::uint64_t Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                  int ms = 0, int us = 0) {
  return DateTime::FromParts(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month - 1),
                             static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(hour),
                             static_cast<std::uint16_t>(minute), static_cast<std::uint16_t>(second),
                             static_cast<std::uint16_t>(ms), static_cast<std::uint16_t>(us))
      .value();
}

constexpr std::uint64_t kMinute = DateTime::kTicksPerMinute;

struct TimeCase {
  const char* text;
  bool generalized;
  std::uint64_t expected;
};

TEST(Asn1Time, UtcAndOffsetForms) {
  // Two-digit years split at 50: 49 is 2049 and 50 is 1950. An offset is subtracted to reach UTC,
  // so 12:00 at +0100 is 11:00 and at -0130 is 13:30. Fraction digits past the microseconds are
  // cut, so .123456789 gives 123 ms and 456 us.
  const TimeCase kCases[] = {
      {"490101000000Z", false, Utc(2049, 1, 1)},
      {"500101000000Z", false, Utc(1950, 1, 1)},
      {"991231235959Z", false, Utc(1999, 12, 31, 23, 59, 59)},
      {"2501011200Z", false, Utc(2025, 1, 1, 12)},  // no seconds
      {"250101120000+0100", false, Utc(2025, 1, 1, 11)},
      {"250101120000-0130", false, Utc(2025, 1, 1, 13, 30)},
      {"2501011200+0100", false, Utc(2025, 1, 1, 11)},
      {"250101120000Zjunk", false, Utc(2025, 1, 1, 12)},
      {"250101120000+0100junk", false, Utc(2025, 1, 1, 11)},
      {"20250101120000Z", true, Utc(2025, 1, 1, 12)},
      {"20250101120000.5Z", true, Utc(2025, 1, 1, 12, 0, 0, 500)},
      {"20250101120000.1234Z", true, Utc(2025, 1, 1, 12, 0, 0, 123, 400)},
      {"20250101120000.123456789Z", true, Utc(2025, 1, 1, 12, 0, 0, 123, 456)},
      {"20250101120000.Z", true, Utc(2025, 1, 1, 12)},
      {"20250101120000.25+0200", true, Utc(2025, 1, 1, 10, 0, 0, 250)},
      {"19500101000000Z", true, Utc(1950, 1, 1)},
      {"16010101000000Z", true, 0},
  };
  for (const TimeCase& c : kCases) {
    SCOPED_TRACE(c.text);
    // Starts at 1 because the 1601-01-01 row expects 0, which an output never written could
    // otherwise match.
    std::uint64_t time = 1;
    ASSERT_EQ(ParseAsn1Time(c.text, c.generalized, time), results::kOk);
    EXPECT_EQ(time, c.expected);
  }
  // An offset of one hour puts the instant one hour before the same clock
  // reading in UTC.
  std::uint64_t z = 0, plus = 0;
  ASSERT_EQ(ParseAsn1Time("250601080000Z", false, z), results::kOk);
  ASSERT_EQ(ParseAsn1Time("250601080000+0100", false, plus), results::kOk);
  EXPECT_EQ(z - plus, 60 * kMinute);
}

// A text that ends too early gives kBufferTooSmall, and a wrong character or value in a field
// gives kInvalidArgument. For example, 250101120 stops inside the minutes, while 25010112000Z has
// 0Z where two digits of seconds belong.
TEST(Asn1Time, MalformedTexts) {
  struct Case {
    const char* text;
    bool generalized;
    result_t result;
  } const kCases[] = {
      {"", false, results::kBufferTooSmall},
      {"2501", false, results::kBufferTooSmall},
      {"25010112", false, results::kBufferTooSmall},
      {"2501011200", false, results::kBufferTooSmall},  // nothing after the minutes
      {"250101120", false, results::kBufferTooSmall},
      {"2a0101120000Z", false, results::kInvalidArgument},
      {"250001120000Z", false, results::kInvalidArgument},  // month 0
      {"25010112000Z", false, results::kInvalidArgument},    // one digit of seconds
      {"20250101120000.", true, results::kBufferTooSmall},
      {"20250101120000.5X", true, results::kInvalidArgument},
      {"250101120000+01", false, results::kBufferTooSmall},
      {"250101120000+01x0", false, results::kInvalidArgument},
      {"2025010112", true, results::kBufferTooSmall},
      // An offset that moves the instant before 1601 has no file time.
      {"16010101000000+0100", true, results::kInvalidArgument},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // A marker: the 7 must still be there after each failure.
    std::uint64_t time = 7;
    EXPECT_EQ(ParseAsn1Time(c.text, c.generalized, time), c.result);
    EXPECT_EQ(time, 7u);
  }
}

// Here the digits parse, but month 13, 30 February, hour 25, day 0 and year 1599 name no instant,
// so an exception comes out instead of a result code.
TEST(Asn1Time, FieldsWithoutAnInstantThrow) {
  for (const char* text : {"251301120000Z", "250230120000Z", "250101250000Z", "250100120000Z",
                           "15991231235959Z"}) {
    SCOPED_TRACE(text);
    std::uint64_t time = 0;
    const bool generalized = std::string(text).size() == 15;
    EXPECT_THROW(ParseAsn1Time(text, generalized, time), datetime::TimeSystemError);
  }
}

// Local times (no zone in the text) go through the zone named by TZ.
class Asn1LocalTime : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string before setenv, since the pointer from getenv may not stay valid once
    // the variable changes.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
  }
  // The environment belongs to the whole process, so later tests would otherwise run in the Berlin
  // zone; tzset makes the C library take up the restored value.
  void TearDown() override {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(Asn1LocalTime, UsesTheZoneAtThatTime) {
  // The offset comes from the date in the text. On 2025-03-30, 01:30 is still one hour east and
  // gives 00:30 UTC, while 03:00 is already two hours east and gives 01:00 UTC.
  const TimeCase kCases[] = {
      {"20250115120000", true, Utc(2025, 1, 15, 11)},  // winter: one hour east
      {"20250715120000", true, Utc(2025, 7, 15, 10)},  // summer: two
      {"250715120000", false, Utc(2025, 7, 15, 10)},
      {"20250715120000.5", true, Utc(2025, 7, 15, 10, 0, 0, 500)},
      {"20250115120000x", true, Utc(2025, 1, 15, 11)},  // the rest is ignored
      // Just after the clock went from 02:00 to 03:00 on 2025-03-30.
      {"20250330030000", true, Utc(2025, 3, 30, 1)},
      {"20250330013000", true, Utc(2025, 3, 30, 0, 30)},
  };
  for (const TimeCase& c : kCases) {
    SCOPED_TRACE(c.text);
    std::uint64_t time = 0;
    ASSERT_EQ(ParseAsn1Time(c.text, c.generalized, time), results::kOk);
    EXPECT_EQ(time, c.expected);
  }
}

}  // namespace
}  // namespace zun::filesystem_services::asn1
