/*
 * Checks the text form of variants in both directions: ToJsonText writes a variant into a JSON
 * scalar, and FromJsonText parses text back into a variant. The writing tests go through Text,
 * which hides the scalar's lifetime. The reading tests mostly parse into reference variants, so
 * the result shows up in a plain local. Failure cases also check what the target holds afterwards.
 */
#include "data_storage/json_storage/json_value_text.h"

#include <gtest/gtest.h>

#include <limits>

#include "data_storage/json/json_scalar.h"
#include "zun/data_storage/date_time.h"

namespace zun::data_storage {
namespace {

namespace tags = variant_tags;
using json::ScalarKind;

// Destroys its scalar on scope exit, whatever the expectations in between report.
struct Scalar {
  Scalar() : value(json::JsonScalar::Create(nullptr)) {}
  ~Scalar() { value->Destroy(); }
  json::JsonScalar* value;
};

// Returns a copy of the characters, since the scalar they come from is destroyed on return. A null
// `kind` skips reporting the kind.
std::string Text(const Variant& v, ScalarKind* kind = nullptr) {
  Scalar s;
  EXPECT_EQ(ToJsonText(v, *s.value), results::kOk);
  if (kind) *kind = s.value->kind();
  return std::string(s.value->text());
}

TEST(JsonValueTextTest, WritesEachTagInItsForm) {
  struct Case {
    Variant value;
    const char* text;
    ScalarKind kind;
  };
  // `range` only points into this array, so the array must outlive the cases.
  const std::uint8_t bytes[] = {0x00, 0x0a, 0xff};
  Variant range;
  range.Reset(tags::kByteRange);
  *range.Get<tags::kByteRange>() =
      ByteRange{const_cast<std::uint8_t*>(bytes), const_cast<std::uint8_t*>(bytes) + 3};
  // 1234567 past the epoch prints as .123456: the seventh digit is cut, since rounding would give
  // .123457. Bytes print as two hex digits and a space each, so the last byte leaves a trailing
  // space.
  const Case cases[] = {
      {Variant::Of<tags::kBool>(true), "true", ScalarKind::kPlain},
      {Variant::Of<tags::kInt8>(-1), "-1", ScalarKind::kPlain},
      {Variant::Of<tags::kInt64>(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808",
       ScalarKind::kPlain},
      {Variant::Of<tags::kUInt64>(~0ull), "18446744073709551615", ScalarKind::kPlain},
      {Variant::Of<tags::kDouble>(0.5), "5.0000000000000000e-01", ScalarKind::kPlain},
      {Variant::Of<tags::kDateTime>(datetime::DateTime::kUnixEpoch + 1234567),
       "1970-01-01 00:00:00.123456", ScalarKind::kString},
      {Variant::Of<tags::kString>(string_t("raw \x01 bytes")), "raw \x01 bytes",
       ScalarKind::kString},
      {Variant::Of<tags::kWideString>(wstring_t(u"\u20ac\U0001F600")),
       "\xE2\x82\xAC\xF0\x9F\x98\x80", ScalarKind::kString},
      {Variant::Of<tags::kByteVector>(ByteVector{0x00, 0x0a, 0xff}), "00 0a ff ",
       ScalarKind::kString},
      {range, "00 0a ff ", ScalarKind::kString},
  };
  for (const Case& c : cases) {
    // Needs no initial value: Text fills it in before it is compared.
    ScalarKind kind;
    EXPECT_EQ(Text(c.value, &kind), c.text);
    EXPECT_EQ(kind, c.kind) << c.text;
  }
}

TEST(JsonValueTextTest, ReferenceVariantsWriteWhatTheyReferTo) {
  std::uint16_t port = 8080;
  EXPECT_EQ(Text(Variant::Reference<tags::kUInt16>(&port)), "8080");
}

TEST(JsonValueTextTest, DecimalRule) {
  struct Case {
    const char* text;
    result_t result;
    std::int8_t value;
  };
  const Case cases[] = {
      {"-5", results::kOk, -5},         {"300", results::kOk, 44},  // cut to 8 bits
      {"12a", results::kUnexpected, 7}, {" 1", results::kUnexpected, 7},
      {"-", results::kUnexpected, 7},   {"", results::kUnexpected, 0},
  };
  for (const Case& c : cases) {
    // 7 marks an untouched target: "12a" leaves it, while the empty text fails yet stores 0. "300"
    // succeeds and stores 300 - 256 = 44.
    std::int8_t target = 7;
    Variant v = Variant::Reference<tags::kInt8>(&target);
    EXPECT_EQ(FromJsonText(c.text, v), c.result) << c.text;
    EXPECT_EQ(target, c.value) << c.text;
  }
}

TEST(JsonValueTextTest, ReadsEachTag) {
  bool flag = false;
  Variant b = Variant::Reference<tags::kBool>(&flag);
  EXPECT_EQ(FromJsonText("true", b), results::kOk);
  EXPECT_TRUE(flag);
  // The match is case-sensitive.
  EXPECT_EQ(FromJsonText("True", b), results::kUnexpected);

  Variant wide = Variant::Of<tags::kWideString>(wstring_t());
  ASSERT_EQ(FromJsonText("\xE2\x82\xAC\xF0\x9F\x98\x80", wide), results::kOk);
  EXPECT_EQ(wide.Value<tags::kWideString>()->view(), u"\u20ac\U0001F600");
  // 0xFF can't start a UTF-8 sequence, and the next text stops after two bytes of a three-byte
  // one.
  EXPECT_EQ(FromJsonText("\xFF", wide), results::kInvalidArgument);
  EXPECT_EQ(FromJsonText("\xE2\x82", wide), results::kInvalidArgument);

  Variant when = Variant::Of<tags::kDateTime>(0);
  ASSERT_EQ(FromJsonText("2026-01-01 00:00:00.000000", when), results::kOk);
  // FromParts counts months from 0 and days from 1, so (2026, 0, 1) is January 1.
  EXPECT_EQ(*when.Value<tags::kDateTime>(),
            datetime::DateTime::FromParts(2026, 0, 1, 0, 0, 0, 0).value());
  EXPECT_EQ(FromJsonText("2026-01-01T00:00:00.000000", when), results::kUnexpected);

  ByteVector vector{1, 2, 3, 4};
  Variant v = Variant::Reference<tags::kByteVector>(&vector);
  // A lone digit between spaces counts as a whole byte, and the four old elements give way to the
  // three parsed ones.
  ASSERT_EQ(FromJsonText("0 a ff", v), results::kOk);
  EXPECT_EQ(vector, (ByteVector{0x00, 0x0a, 0xff}));
  EXPECT_EQ(FromJsonText("0g", v), results::kUnexpected);
  EXPECT_EQ(vector, (ByteVector{0x00, 0x0a, 0xff}));

  std::uint8_t field[2] = {9, 9};
  Variant range;
  range.Reset(tags::kByteRange);
  *range.Get<tags::kByteRange>() = ByteRange{field, field + 2};
  // A byte range has a fixed length, so three bytes don't fit the two of `field`.
  EXPECT_EQ(FromJsonText("01 02 03", range), results::kOutOfSpace);
  EXPECT_EQ(field[0], 9) << "a refused text leaves the bytes";
  // Spaces are optional: four digits in a row pair up as 01 and 02.
  ASSERT_EQ(FromJsonText("0102", range), results::kOk);
  EXPECT_EQ(field[0], 1);
  EXPECT_EQ(field[1], 2);

  double d = 0;
  Variant dv = Variant::Reference<tags::kDouble>(&d);
  ASSERT_EQ(FromJsonText("1.5e+03", dv), results::kOk);
  EXPECT_EQ(d, 1500.0);
}

}  // namespace
}  // namespace zun::data_storage
