/*
 * Feeds hand-written ASN.1 elements, spelled as hex, to Asn1Reader::GetValue and checks which
 * Variant type and value come out, or which error. ValueOf runs the reader on one element, and
 * Narrow, Wide and Octets pull out the result with a fallback that shows up as a mismatch when the
 * type is wrong. Several tests reuse one Variant across calls, and some check that a refused
 * element leaves the earlier value in place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/asn1/asn1_reader.h"
#include "filesystem_services/source/file_signature_verifier/testing/hex_bytes.h"
#include "zun/serialization/variant.h"

namespace zun::filesystem_services::asn1 {
namespace {

using testing::HexBytes;
namespace tags = variant_tags;

// The value of the first element of `hex`; a NULL follows it, so that an
// empty element does not end the range.
result_t ValueOf(const std::string& hex, Variant& value) {
  const auto bytes = HexBytes(hex + " 05 00");
  Asn1Reader reader(bytes);
  return reader.GetValue(value);
}

std::string Narrow(const Variant& v) {
  const string_t* s = v.Value<tags::kString>();
  return s ? std::string(s->view()) : "<not a narrow string>";
}
std::u16string Wide(const Variant& v) {
  const wstring_t* s = v.Value<tags::kWideString>();
  return s ? std::u16string(s->view()) : u"<not a wide string>";
}
// The fallback de ad keeps a value of another type from passing as an empty octet string.
std::vector<std::uint8_t> Octets(const Variant& v) {
  const ByteVector* b = v.Value<tags::kByteVector>();
  return b ? *b : std::vector<std::uint8_t>{0xde, 0xad};
}

TEST(Asn1Value, Integers) {
  // Content is big-endian two's complement, so the leading 00 in 00 80 keeps 128 positive, and ff
  // 7f is 65407 - 65536 = -129. Tag 0a, ENUMERATED, is read the same way.
  struct Case {
    const char* hex;
    std::int64_t value;
  } const kCases[] = {
      {"02 01 ff", -1},
      {"02 02 00 80", 128},
      {"02 01 7f", 127},
      {"02 02 ff 7f", -129},
      {"02 08 80 00 00 00 00 00 00 00", INT64_MIN},
      {"02 08 7f ff ff ff ff ff ff ff", INT64_MAX},
      {"0a 01 05", 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.hex);
    Variant v;
    ASSERT_EQ(ValueOf(c.hex, v), results::kOk);
    ASSERT_EQ(v.tag(), tags::kInt64);
    EXPECT_EQ(*v.Value<tags::kInt64>(), c.value);
  }
  // Longer than eight octets: the content octets as they are.
  Variant big;
  ASSERT_EQ(ValueOf("02 09 00 a1 b2 c3 d4 e5 f6 07 18", big), results::kOk);
  EXPECT_EQ(Octets(big), HexBytes("00 a1 b2 c3 d4 e5 f6 07 18"));
  Variant empty;
  EXPECT_EQ(ValueOf("02 00", empty), results::kInvalidSize);
}

TEST(Asn1Value, BooleansAndNull) {
  Variant v;
  ASSERT_EQ(ValueOf("01 01 ff", v), results::kOk);
  EXPECT_EQ(*v.Value<tags::kBool>(), true);
  ASSERT_EQ(ValueOf("01 01 00", v), results::kOk);
  EXPECT_EQ(*v.Value<tags::kBool>(), false);
  EXPECT_EQ(ValueOf("01 02 00 00", v), results::kInvalidSize);
  ASSERT_EQ(ValueOf("05 00", v), results::kOk);
  EXPECT_EQ(v.tag(), tags::kNull);
  EXPECT_EQ(ValueOf("05 01 00", v), results::kInvalidSize);
}

TEST(Asn1Value, ObjectIdentifiers) {
  // The first subidentifier holds two arcs as 40 * first + second, with the first at most 2: 2a is
  // 42, giving 1.2, and 88 37 is 8 * 128 + 55 = 1079, giving 2.999. Later ones also carry seven
  // bits per octet, so 86 48 is 6 * 128 + 72 = 840.
  struct Case {
    const char* hex;
    const char* text;
  } const kCases[] = {
      {"06 09 2a 86 48 86 f7 0d 01 07 02", "1.2.840.113549.1.7.2"},
      {"06 01 55", "2.5"},
      {"06 01 27", "0.39"},
      {"06 01 4f", "1.39"},
      {"06 01 50", "2.0"},
      {"06 02 88 37", "2.999"},
      {"06 05 2a ff ff ff 7f", "1.2.268435455"},
      {"06 00", ""},
      // A subidentifier cut off by the end of the content is dropped.
      {"06 03 2a 03 86", "1.2.3"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.hex);
    Variant v;
    ASSERT_EQ(ValueOf(c.hex, v), results::kOk);
    EXPECT_EQ(Narrow(v), c.text);
  }
  Variant v;
  // 81 80 80 80 01 is 2^28 + 1 and takes five octets; the largest value accepted above, 2^28 - 1,
  // takes four.
  EXPECT_EQ(ValueOf("06 06 2a 81 80 80 80 01", v), results::kNotSupported);
}

TEST(Asn1Value, OctetStrings) {
  Variant v;
  ASSERT_EQ(ValueOf("04 03 01 02 03", v), results::kOk);
  EXPECT_EQ(Octets(v), HexBytes("01 02 03"));
  ASSERT_EQ(ValueOf("04 00", v), results::kOk);
  EXPECT_EQ(Octets(v), std::vector<std::uint8_t>{});

  // Constructed, indefinite form: the segments joined.
  ASSERT_EQ(ValueOf("24 80 04 01 aa 04 02 bb cc 00 00", v), results::kOk);
  EXPECT_EQ(Octets(v), HexBytes("aa bb cc"));
  // The same segments in the definite form have no end-of-contents.
  Variant unchanged = Variant::Of<tags::kInt64>(7);
  EXPECT_EQ(ValueOf("24 07 04 01 aa 04 02 bb cc", unchanged), results::kNotFound);
  EXPECT_EQ(*unchanged.Value<tags::kInt64>(), 7);
  // Segments must be primitive OCTET STRINGs.
  EXPECT_EQ(ValueOf("24 80 02 01 01 00 00", v), results::kNotSupported);
  // A constructed segment is refused even when it is itself an OCTET STRING, and so is the
  // context-specific tag 84, although its number is also 4.
  EXPECT_EQ(ValueOf("24 80 24 80 04 01 aa 00 00 00 00", v), results::kNotSupported);
  EXPECT_EQ(ValueOf("24 80 84 01 aa 00 00", v), results::kNotSupported);
  // A segment running past its string.
  EXPECT_EQ(ValueOf("24 04 04 05 aa bb", v), results::kInvalidSize);
}

TEST(Asn1Value, Strings) {
  Variant v;
  ASSERT_EQ(ValueOf("13 02 44 45", v), results::kOk);  // PrintableString
  EXPECT_EQ(Narrow(v), "DE");
  ASSERT_EQ(ValueOf("16 03 61 00 62", v), results::kOk);  // IA5String, copied as is
  // The length is passed because the literal alone would end at the zero octet.
  EXPECT_EQ(Narrow(v), std::string("a\0b", 3));
  ASSERT_EQ(ValueOf("1b 01 ff", v), results::kOk);  // GeneralString: no conversion
  EXPECT_EQ(Narrow(v), "\xff");
  ASSERT_EQ(ValueOf("0c 03 61 c3 a4", v), results::kOk);  // UTF8String
  EXPECT_EQ(Wide(v), u"a\u00e4");
  ASSERT_EQ(ValueOf("0c 04 f0 9f 98 80", v), results::kOk);
  // One code point beyond 16 bits becomes two UTF-16 units, d83d de00.
  EXPECT_EQ(Wide(v), u"\U0001F600");
  ASSERT_EQ(ValueOf("1e 04 00 44 04 10", v), results::kOk);  // BMPString
  EXPECT_EQ(Wide(v), u"D\u0410");
  ASSERT_EQ(ValueOf("1e 03 00 44 00", v), results::kOk);  // odd last octet dropped
  EXPECT_EQ(Wide(v), u"D");
  // 33 is PrintableString with the constructed bit (hex 20) set: empty it is accepted, with
  // content it gives kNotImplemented below.
  for (const char* empty : {"0c 00", "1e 00", "13 00", "33 00"}) {
    SCOPED_TRACE(empty);
    ASSERT_EQ(ValueOf(empty, v), results::kOk);
    EXPECT_TRUE(v.tag() == tags::kString || v.tag() == tags::kWideString);
  }
  EXPECT_EQ(ValueOf("0c 01 ff", v), results::kInvalidArgument);
  EXPECT_EQ(ValueOf("2c 03 0c 01 61", v), results::kNotImplemented);
  EXPECT_EQ(ValueOf("33 03 13 01 61", v), results::kNotImplemented);
  EXPECT_EQ(ValueOf("3e 04 1e 02 00 61", v), results::kNotImplemented);
  EXPECT_EQ(ValueOf("37 0f 17 0d 32 35 30 31 30 31 31 32 30 30 30 30 5a", v),
            results::kNotImplemented);
}

TEST(Asn1Value, UnsupportedElements) {
  Variant v = Variant::Of<tags::kInt64>(7);
  // In order: BIT STRING, SEQUENCE, SET, REAL, UniversalString, a tag number in the long form,
  // then context-specific, application and private tags.
  for (const char* hex : {"03 02 00 ff", "30 03 02 01 01", "31 00", "09 01 00", "1c 04 00 00 00 41",
                          "1f 1f 01 00", "80 01 aa", "42 01 00", "c0 01 00"}) {
    SCOPED_TRACE(hex);
    EXPECT_EQ(ValueOf(hex, v), results::kNotSupported);
  }
  EXPECT_EQ(*v.Value<tags::kInt64>(), 7);
  Asn1Reader detached;
  EXPECT_EQ(detached.GetValue(v), results::kInvalidState);
}

TEST(Asn1Value, TimesBecomeDateTimes) {
  Variant v;
  // 2025-01-01 12:00:00 UTC.
  constexpr std::uint64_t kNoon = 133'802'064'000'000'000;
  // kNoon counts 100 ns ticks since 1601: 13,380,206,400 seconds times 10,000,000. The 13-octet
  // UTCTime and the 15-octet GeneralizedTime must both arrive at it.
  ASSERT_EQ(ValueOf("17 0d 32 35 30 31 30 31 31 32 30 30 30 30 5a", v), results::kOk);
  ASSERT_EQ(v.tag(), tags::kDateTime);
  EXPECT_EQ(*v.Value<tags::kDateTime>(), kNoon);
  ASSERT_EQ(ValueOf("18 0f 32 30 32 35 30 31 30 31 31 32 30 30 30 30 5a", v), results::kOk);
  EXPECT_EQ(*v.Value<tags::kDateTime>(), kNoon);
  EXPECT_EQ(ValueOf("17 00", v), results::kBufferTooSmall);
}

}  // namespace
}  // namespace zun::filesystem_services::asn1
