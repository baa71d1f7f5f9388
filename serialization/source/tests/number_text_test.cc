/*
 * Pins down the text form of integers, written into a string and parsed back from a character
 * range. The parser moves the caller's pointer, so its result, its value and the place where it
 * stopped are all checked.
 */
#include "serialization/source/number_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zun::serialization {
namespace {

TEST(NumberTextTest, Int32) {
  for (auto [value, text] :
       {std::pair{-2147483647 - 1, "-2147483648"}, {0, "0"}, {42, "42"}, {-7, "-7"}}) {
    string_t out;
    AppendInt32(value, out);
    EXPECT_EQ(out, text);
  }
}

// With true the base's prefix is added: 255 in base 16 gives 0xff and 8 in base 8 gives 010. Zero
// still gives one digit.
TEST(NumberTextTest, UInt64InABase) {
  string_t out;
  AppendUInt64(255, 16, true, out);
  EXPECT_EQ(out, "0xff");
  out.clear();
  AppendUInt64(8, 8, true, out);
  EXPECT_EQ(out, "010");
  out.clear();
  AppendUInt64(35, 36, false, out);
  EXPECT_EQ(out, "z");
  out.clear();
  AppendUInt64(0, 2, false, out);
  EXPECT_EQ(out, "0");
}

TEST(NumberTextTest, ParseInt64) {
  const struct {
    const char* text;
    result_t result;
    std::int64_t value;
    std::size_t stop;
  } cases[] = {
      {"-12x", results::kOk, -12, 3},
      {"", results::kUnexpected, 0, 0},
      {"abc", results::kOk, 0, 0},
      {"9223372036854775807", results::kOk, INT64_MAX, 19},
      {"-9223372036854775808", results::kOk, INT64_MIN, 20},
      // Wrapping around would give a plainly wrong number.
      {"9223372036854775808", results::kUnspecified, 0, 0},
      {"-9223372036854775809", results::kUnspecified, 0, 0},
      {"99999999999999999999999", results::kUnspecified, 0, 0},
  };
  for (const auto& c : cases) {
    const char* begin = c.text;
    // Starting from 5 shows that a failing parse writes 0. Text without digits, such as abc,
    // succeeds with 0 and an unmoved pointer, so success alone does not mean a number was there.
    std::int64_t value = 5;
    EXPECT_EQ(ParseInt64(&begin, c.text + std::strlen(c.text), &value), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(static_cast<std::size_t>(begin - c.text), c.stop) << c.text;
  }
}

}  // namespace
}  // namespace zun::serialization
