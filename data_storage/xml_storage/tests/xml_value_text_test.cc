/*
 * Checks the conversion between typed values and the text stored in XML, in both directions.
 * Writing goes from a variant to a string. Reading goes into a variant whose tag selects the rule,
 * and most cases here use a variant that refers to a local variable, so the test can see both the
 * result and whether a failed conversion left the target alone.
 */
#include "data_storage/xml_storage/xml_value_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace zun::data_storage {
namespace {

namespace tags = variant_tags;

std::string Text(const Variant& value) {
  std::string out;
  EXPECT_EQ(ToXmlText(value, out), results::kOk);
  return out;
}

TEST(XmlValueTextTest, WritesEachTag) {
  struct Case {
    Variant value;
    std::string text;
  };
  // Signed integers are written as unsigned: types up to 32 bits are widened to 32 first, so an
  // Int16 of -2 becomes 4294967294, and Int64 uses all 64 bits. Doubles get 17 significant digits,
  // enough to restore the exact value. Bytes become two upper-case hex digits each.
  const Case cases[] = {
      {Variant::Of<tags::kBool>(true), "1"},
      {Variant::Of<tags::kBool>(false), "0"},
      {Variant::Of<tags::kInt8>(-1), "4294967295"},
      {Variant::Of<tags::kInt16>(-2), "4294967294"},
      {Variant::Of<tags::kInt32>(-1), "4294967295"},
      {Variant::Of<tags::kInt64>(-1), "18446744073709551615"},
      {Variant::Of<tags::kUInt8>(200), "200"},
      {Variant::Of<tags::kUInt64>(0), "0"},
      {Variant::Of<tags::kDateTime>(116444736000000000ull), "116444736000000000"},
      {Variant::Of<tags::kDouble>(-2.5), "-2.5000000000000000e+00"},
      {Variant::Of<tags::kWideString>(wstring_t(u"\u20ac")), "\xE2\x82\xAC"},
      {Variant::Of<tags::kWideString>(wstring_t(u"\U0001F600")), "\xF0\x9F\x98\x80"},
      {Variant::Of<tags::kString>(string_t("plain")), "plain"},
      {Variant::Of<tags::kByteVector>(ByteVector{0x00, 0x0a, 0xff}), "000AFF"},
      {Variant::Of<tags::kByteVector>(ByteVector{}), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.text);
}

// Neither an empty variant nor one tagged as null has a text. Both are refused and the output
// string stays empty.
TEST(XmlValueTextTest, TagsWithoutTextFormAreRefused) {
  std::string out;
  EXPECT_EQ(ToXmlText(Variant{}, out), results::kUnspecified);
  Variant null;
  null.Reset(tags::kNull);
  EXPECT_EQ(ToXmlText(null, out), results::kUnspecified);
  EXPECT_TRUE(out.empty());
}

TEST(XmlValueTextTest, IntegerRule) {
  struct Case {
    const char* text;
    result_t result;
    std::uint64_t value;
  };
  // Leading blanks are skipped, 0x selects hex, and reading stops at the first character that is
  // no digit. A minus wraps around, so -1 gives the largest value, and a number too large stops at
  // that same value. Without any digit the target keeps its 7.
  const Case cases[] = {
      {" 42", results::kOk, 42},         {"0x2A", results::kOk, 42},
      {"0X2a", results::kOk, 42},        {"\t42abc", results::kOk, 42},
      {"abc", results::kInvalidType, 7}, {"", results::kInvalidType, 7},
      {"-1", results::kOk, ~0ull},       {"99999999999999999999999", results::kOk, ~0ull},
  };
  for (const Case& c : cases) {
    std::uint64_t target = 7;
    Variant v = Variant::Reference<tags::kUInt64>(&target);
    EXPECT_EQ(FromXmlText(c.text, v), c.result) << c.text;
    EXPECT_EQ(target, c.value) << c.text;
  }
  std::uint8_t small = 0;
  Variant v8 = Variant::Reference<tags::kUInt8>(&small);
  ASSERT_EQ(FromXmlText("300", v8), results::kOk);
  // Only the low 8 bits are kept: 300 - 256 = 44. The same cut turns 4294967295 back into -1 for
  // an Int8, which reverses how it was written.
  EXPECT_EQ(small, 44);
  std::int8_t signed_small = 0;
  Variant s8 = Variant::Reference<tags::kInt8>(&signed_small);
  ASSERT_EQ(FromXmlText("4294967295", s8), results::kOk);
  EXPECT_EQ(signed_small, -1);
  bool flag = false;
  Variant b = Variant::Reference<tags::kBool>(&flag);
  // Booleans are read as numbers, so the word is refused while any nonzero number, such as 2,
  // gives true.
  EXPECT_EQ(FromXmlText("true", b), results::kInvalidType);
  ASSERT_EQ(FromXmlText("2", b), results::kOk);
  EXPECT_TRUE(flag);
}

TEST(XmlValueTextTest, HexRule) {
  ByteVector bytes{9};
  Variant v = Variant::Reference<tags::kByteVector>(&bytes);
  ASSERT_EQ(FromXmlText("000aff", v), results::kOk);
  EXPECT_EQ(bytes, (ByteVector{0x00, 0x0a, 0xff}));
  // A character that is no hex digit and an odd number of digits are both refused, and the bytes
  // read before stay as they were.
  EXPECT_EQ(FromXmlText("0g", v), results::kInvalidType);
  EXPECT_EQ(FromXmlText("0A0", v), results::kInvalidType);
  EXPECT_EQ(bytes, (ByteVector{0x00, 0x0a, 0xff}));
  ASSERT_EQ(FromXmlText("", v), results::kOk);
  EXPECT_TRUE(bytes.empty());

  std::uint8_t field[2] = {7, 7};
  Variant range;
  // The tag has to be set before the range can be filled in. The range covers the caller's memory,
  // and its length is the capacity: three bytes do not fit into two.
  range.Reset(tags::kByteRange);
  *range.Get<tags::kByteRange>() = ByteRange{field, field + 2};
  EXPECT_EQ(FromXmlText("010203", range), results::kInvalidType);
  ASSERT_EQ(FromXmlText("AB", range), results::kOk);
  EXPECT_EQ(field[0], 0xAB);
  // After a shorter text the end is moved back to mark the bytes written, here one of two.
  EXPECT_EQ(range.Get<tags::kByteRange>()->end - field, 1);
}

TEST(XmlValueTextTest, Utf8ReadsBackAsItWasWritten) {
  Variant wide = Variant::Of<tags::kWideString>(wstring_t());
  ASSERT_EQ(FromXmlText("\xE2\x82\xAC", wide), results::kOk);
  EXPECT_EQ(wide.Value<tags::kWideString>()->view(), u"\u20ac");
  ASSERT_EQ(FromXmlText("\xF0\x9F\x98\x80", wide), results::kOk);
  EXPECT_EQ(wide.Value<tags::kWideString>()->view(), u"\U0001F600");
  // A surrogate pair written unit by unit, as older writers did.
  ASSERT_EQ(FromXmlText("\xED\xA0\xBD\xED\xB8\x80", wide), results::kOk);
  // The six bytes decode to the units D83D and DE00, which together form the same character as the
  // four-byte form above.
  EXPECT_EQ(wide.Value<tags::kWideString>()->view(), u"\U0001F600");
  // Malformed input does not fail. The invalid FF with the continuation bytes after it gives one
  // question mark, and so does the sequence cut off at the end.
  ASSERT_EQ(FromXmlText("a\xFF\x80\x80z\xE2\x82", wide), results::kOk);
  EXPECT_EQ(wide.Value<tags::kWideString>()->view(), u"a?z?");
}

TEST(XmlValueTextTest, DoubleAndDateTime) {
  double d = 0;
  Variant dv = Variant::Reference<tags::kDouble>(&d);
  // As with integers, a leading blank is skipped and the rest after the number is ignored.
  ASSERT_EQ(FromXmlText(" 1.5e+03xyz", dv), results::kOk);
  EXPECT_EQ(d, 1500.0);
  EXPECT_EQ(FromXmlText("x", dv), results::kInvalidType);
  std::uint64_t when = 0;
  Variant t = Variant::Reference<tags::kDateTime>(&when);
  ASSERT_EQ(FromXmlText("133000000000000000", t), results::kOk);
  EXPECT_EQ(when, 133000000000000000ull);
}

}  // namespace
}  // namespace zun::data_storage
