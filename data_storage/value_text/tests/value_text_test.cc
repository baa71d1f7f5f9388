/*
 * Checks the text forms of booleans, doubles, date-times and bytes in both directions. Written
 * text is compared character by character, values are written and read back, and tables of odd or
 * broken input pin down which text a reader takes. Where a refusal must leave the output alone,
 * the output is preset to a value that would show a change. Date-times have two ways to fail, a
 * result code and an exception, and each has its own test.
 */
#include "data_storage/value_text/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "zun/data_storage/time_system_error.h"

namespace zun::value_text {
namespace {

TEST(BooleanTextTest, OnlyTheExactWords) {
  bool value = false;
  EXPECT_EQ(ParseBoolean("true", value), 0);
  EXPECT_TRUE(value);
  EXPECT_EQ(ParseBoolean("false", value), 0);
  EXPECT_FALSE(value);
  for (const char* refused : {"True", "TRUE", "FALSE", "1", "", "true ", " false", "tru"}) {
    // Each refused word starts from true, so a reader that stored false before refusing would be
    // caught.
    value = true;
    EXPECT_EQ(ParseBoolean(refused, value), results::kUnexpected) << refused;
    EXPECT_TRUE(value) << "unchanged on refusal: " << refused;
  }
  EXPECT_EQ(BooleanText(true), "true");
  EXPECT_EQ(BooleanText(false), "false");
}

// Sixteen digits after the point make seventeen significant ones, enough to tell any two doubles
// apart. That is also why 1e300, which no double holds exactly, shows a 1 in its last place.
TEST(DoubleTextTest, WritesSixteenDigitsAfterThePoint) {
  const struct {
    double value;
    const char* text;
  } kCases[] = {
      {1.0, "1.0000000000000000e+00"},
      {-0.5, "-5.0000000000000000e-01"},
      {0.0, "0.0000000000000000e+00"},
      {1e300, "1.0000000000000001e+300"},
      {123456.789, "1.2345678900000000e+05"},
      {std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : kCases) {
    string_t text;
    FormatDouble(c.value, text);
    EXPECT_EQ(text, c.text);
  }
}

TEST(DoubleTextTest, EveryWrittenValueReadsBack) {
  const double kValues[] = {0.1,
                            -2.5e-8,
                            6.02214076e23,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::lowest(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(),
                            -0.0,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
  for (const double v : kValues) {
    string_t text;
    FormatDouble(v, text);
    double back = 0;
    ASSERT_EQ(ParseDouble(text.view(), back), 0) << text.c_str();
    EXPECT_EQ(back, v) << text.c_str();
    // -0.0 compares equal to 0.0, so only the sign bit shows that the minus survived the round
    // trip.
    EXPECT_EQ(std::signbit(back), std::signbit(v)) << text.c_str();
  }
  // A NaN is unequal to itself, so it cannot go through the comparison in the loop.
  string_t text;
  FormatDouble(std::numeric_limits<double>::quiet_NaN(), text);
  double back = 0;
  ASSERT_EQ(ParseDouble(text.view(), back), 0);
  EXPECT_TRUE(std::isnan(back));
}

TEST(DoubleTextTest, ReadsLikeStreamExtraction) {
  const struct {
    const char* text;
    result_t result;
    double value;
  } kCases[] = {
      {"  \t1.5", 0, 1.5},          // leading white space skipped
      {"2.5e3 and more", 0, 2500},  // what follows the number is ignored
      {"+7", 0, 7},
      {"-7", 0, -7},
      {".5", 0, 0.5},
      {"", results::kUnexpected, 0},
      {"   ", results::kUnexpected, 0},
      {"abc", results::kUnexpected, 0},
      {"+-1", results::kUnexpected, 0},
      {"1e999", results::kUnexpected, 0},  // beyond the range of a double
  };
  for (const auto& c : kCases) {
    double value = -42;
    EXPECT_EQ(ParseDouble(c.text, value), c.result) << c.text;
    // A refused text must leave the -42 in place; the 0 in those rows is not compared.
    EXPECT_EQ(value, c.result == 0 ? c.value : -42) << c.text;
  }
}

TEST(DateTimeTextTest, WritesUtcFieldsWithMicroseconds) {
  // FromParts counts months from 0, the text from 1: month 2 is written as 03. The last two
  // arguments are milliseconds and microseconds, 123 and 456, which join to the fraction .123456.
  const DateTime value = DateTime::FromParts(2026, 2, 5, 7, 8, 9, 123, 456);
  string_t text;
  FormatDateTime(value, text);
  EXPECT_EQ(text, "2026-03-05 07:08:09.123456");
  // The 100-ns digit is dropped, and does not come back.
  FormatDateTime(DateTime(value.value() + 7), text);
  EXPECT_EQ(text, "2026-03-05 07:08:09.123456");
  DateTime back;
  ASSERT_EQ(ParseDateTime(text.view(), back), 0);
  EXPECT_EQ(back, value);

  // The count of 100-ns units starts at 1601-01-01, so 0 is the earliest date that can be written.
  FormatDateTime(DateTime(0), text);
  EXPECT_EQ(text, "1601-01-01 00:00:00.000000");
  FormatDateTime(DateTime(DateTime::kMaxConvertible), text);
  EXPECT_EQ(text, "30828-09-14 02:48:05.477580");
  ASSERT_EQ(ParseDateTime(text.view(), back), 0);
  // The largest value ends in a 7 at the 100-ns digit, which the text drops, so it comes back 7
  // units smaller.
  EXPECT_EQ(back.value(), DateTime::kMaxConvertible - 7);

  EXPECT_THROW(FormatDateTime(DateTime(DateTime::kInvalid), text), datetime::TimeSystemError);
}

TEST(DateTimeTextTest, RefusesOtherForms) {
  DateTime value(42);
  ASSERT_EQ(ParseDateTime("2026-01-01 00:00:00.000000", value), 0);
  EXPECT_EQ(value, DateTime::FromParts(2026, 0, 1, 0, 0, 0, 0));
  for (const char* refused : {
           "2026-00-01 00:00:00.000000",   // month 0
           "2026-01-01T00:00:00.000000",   // T for the blank
           "2026-01-01 00:00:00.000000 ",  // trailing blank
           " 2026-01-01 00:00:00.000000",  // leading blank
           "2026-01-01 00:00:00",          // no fraction
           "2026-01-01 00:00:00.",         // an empty fraction
           "2026/01/01 00:00:00.000000",
           "2026-01-01 00:00:00.000000Z",
           "2026--01 00:00:00.000000",
           "-2026-01-01 00:00:00.000000",
           "65536-01-01 00:00:00.000000",      // no 16-bit year
           "2026-01-01 00:00:00.99999999999",  // no 32-bit fraction
           "",
       }) {
    value = DateTime(42);
    EXPECT_EQ(ParseDateTime(refused, value), results::kUnexpected) << refused;
    EXPECT_EQ(value.value(), 42u) << refused;
  }
}

// These texts have the right shape and each number fits its field, so the failure comes from the
// calendar conversion as an exception. The fraction 1000000 is a full second in microseconds, and
// the last text lies one microsecond before the first date, 1601-01-01.
TEST(DateTimeTextTest, FieldsOutOfRangeFailTheCalendarConversion) {
  for (const char* text :
       {"2026-13-01 00:00:00.000000", "2023-02-29 00:00:00.000000", "2026-01-01 24:00:00.000000",
        "2026-01-01 00:00:00.1000000", "1600-12-31 23:59:59.999999"}) {
    DateTime value;
    EXPECT_THROW(ParseDateTime(text, value), datetime::TimeSystemError) << text;
  }
}

TEST(HexTextTest, WritesPairsEachFollowedByABlank) {
  const std::uint8_t bytes[] = {0x00, 0x0A, 0xFF};
  // Text left from before must not survive, not even when no bytes are written.
  string_t text("old");
  FormatHex(bytes, sizeof bytes, text);
  EXPECT_EQ(text, "00 0a ff ");
  FormatHex(bytes, 0, text);
  EXPECT_EQ(text, "");
}

TEST(HexTextTest, Reads) {
  const struct {
    const char* text;
    result_t result;
    std::vector<std::uint8_t> bytes;
  } kCases[] = {
      {"00 0a ff ", 0, {0x00, 0x0A, 0xFF}},
      {"0 a ff", 0, {0x00, 0x0A, 0xFF}},
      {"0aff", 0, {0x0A, 0xFF}},
      {"abc", 0, {0xAB, 0x0C}},  // runs split in pairs from the left
      {"  AB  cD ", 0, {0xAB, 0xCD}},
      {"", 0, {}},
      {"0a g1", results::kUnexpected, {0x0A}},   // stops at the bad digit
      {"0a\t0b", results::kUnexpected, {0x0A}},  // only blanks separate
  };
  for (const auto& c : kCases) {
    std::uint8_t out[16] = {};
    // The 99 shows that ParseHex sets the count itself, also when it reads nothing.
    std::size_t count = 99;
    EXPECT_EQ(ParseHex(c.text, out, sizeof out, count), c.result) << c.text;
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + count), c.bytes) << c.text;
  }
}

TEST(HexTextTest, StopsAtItsLimitAndDecodesInPlace) {
  std::uint8_t out[2];
  std::size_t count = 0;
  // The third token finds both places taken; the two bytes before it stay counted.
  EXPECT_EQ(ParseHex("01 02 03", out, sizeof out, count), results::kOutOfSpace);
  EXPECT_EQ(count, 2u);

  // A byte range keeps its bytes in the text's own buffer.
  char text[] = "de ad be ef 0 1 2 3 4 5 6 7 8 9 a b c d e f";
  auto* bytes = reinterpret_cast<std::uint8_t*>(text);
  // The limit is the length of the text, which the bytes cannot exceed: "de " shrinks from three
  // characters to one byte and "0 " from two to one, so writing stays behind reading.
  ASSERT_EQ(ParseHex(std::string_view(text), bytes, std::strlen(text), count), 0);
  const std::vector<std::uint8_t> expected = {0xDE, 0xAD, 0xBE, 0xEF, 0,  1,  2,  3,  4,  5,
                                              6,    7,    8,    9,    10, 11, 12, 13, 14, 15};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + count), expected);
}

}  // namespace
}  // namespace zun::value_text
