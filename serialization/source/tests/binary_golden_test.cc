// The binary form byte for byte.
#include <gtest/gtest.h>

#include "serialization/source/tests/serializer_fixture.h"

namespace zun::serialization::testing {
namespace {

using namespace binary_flags;

// Small objects are written and compared with byte sequences spelled out by hand, which fixes the
// format itself and not merely that reading undoes writing. The cases go from single values
// through the headers and string forms to nested and empty structures. Two of them also read their
// bytes back. A changed byte here means that data already written in the old form may no longer be
// readable.
class BinaryGoldenTest : public SerializerTest {};

TEST_F(BinaryGoldenTest, UnsignedValuesAreVlqs) {
  const struct {
    std::uint32_t value;
    Bytes vlq;
  } cases[] = {{300, {0x82, 0x2C}},
               {127, {0x7F}},
               {128, {0x81, 0x00}},
               {0, {0x00}},
               {0xFFFFFFFFu, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}};
  for (const auto& c : cases) {
    // A four-byte header and the id 0x21 come before the value. 300 is 2 * 128 + 44, hence 82 2C,
    // and 128 is the first value with two bytes.
    Bytes expected = {0x01, 0x00, 0x00, 0x00, 0x21};
    expected.insert(expected.end(), c.vlq.begin(), c.vlq.end());
    EXPECT_EQ(Write(U32Box{c.value}), expected) << c.value;
  }
}

TEST_F(BinaryGoldenTest, NegativeIntegerTakesFiveBytes) {
  // The value goes out as its unsigned 32-bit pattern, so -1 is written just like 0xFFFFFFFF.
  // Small negative numbers therefore take the longest form.
  EXPECT_EQ(Write(I32Box{-1}), (Bytes{0x01, 0x00, 0x00, 0x00, 0x22, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}));
}

TEST_F(BinaryGoldenTest, DoubleIsTheVlqOfItsBits) {
  // 1.0 has the bits 0x3FF0000000000000, which is 62 significant bits or nine groups. The top
  // groups are 3F and 78, and the remaining seven are zero.
  EXPECT_EQ(Write(DoubleBox{1.0}), (Bytes{0x01, 0x00, 0x00, 0x00, 0x23, 0xBF, 0xF8, 0x80, 0x80,
                                          0x80, 0x80, 0x80, 0x80, 0x00}));
}

TEST_F(BinaryGoldenTest, HeadersByFlags) {
  const struct {
    std::uint32_t flags;
    Bytes expected;
  } cases[] = {
      {0, {0x01, 0x00, 0x00, 0x00, 0x21, 0x05}},
      {kNoHeader, {0x21, 0x05}},
      {kNoPrefixes, {0x01, 0x00, 0x08, 0x00, 0x21, 0x05}},
      {kStream,
       {0x73, 0x74, 0x72, 0x6D, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x21, 0x05}},
      {kStream | 0x1,
       {0x73, 0x74, 0x72, 0x6D, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x21, 0x05}},
      // The top-level structure is framed by its absolute end offset (6).
      {kAbsoluteOffsets | kNoHeader, {0x21, 0x06, 0x00, 0x00, 0x00, 0x05}},
  };
  for (const auto& c : cases) EXPECT_EQ(Write(U32Box{5}, c.flags), c.expected) << c.flags;
}

TEST_F(BinaryGoldenTest, WideUnitsOutsideTheStreamForm) {
  // The count is in units, not bytes. 0xE9 is 1 * 128 + 105, giving 81 69, and 0x20AC is 65 * 128
  // + 44, giving C1 2C.
  EXPECT_EQ(Write(WideBox{wstring_t(u"\u00e9\u20ac")}, kNoHeader),
            (Bytes{0x24, 0x02, 0x81, 0x69, 0xC1, 0x2C}));
}

TEST_F(BinaryGoldenTest, StringsInBothForms) {
  EXPECT_EQ(Write(NarrowBox{}, kNoHeader), (Bytes{0x25, 0x00}));
  EXPECT_EQ(Write(WideBox{}, kNoHeader), (Bytes{0x24, 0x00}));
  const Bytes stream_header = {0x73, 0x74, 0x72, 0x6D, 0x02, 0x00,
                               0x00, 0x00, 0x03, 0x00, 0x00, 0x00};
  // An empty string has the count 0 and no terminator in the stream form, while "abc" counts its
  // terminator and gets 4.
  Bytes empty = stream_header;
  empty.insert(empty.end(), {0x25, 0x00});
  EXPECT_EQ(Write(NarrowBox{}, kStream), empty);
  Bytes abc = stream_header;
  abc.insert(abc.end(), {0x25, 0x04, 0x61, 0x62, 0x63, 0x00});
  EXPECT_EQ(Write(NarrowBox{string_t("abc")}, kStream), abc);
  // Twice the units with the terminator, then the units and a zero byte.
  Bytes wide = stream_header;
  // Two units and the terminator make 3, doubled to 6. The count is not the number of bytes that
  // follow, which is four here.
  wide.insert(wide.end(), {0x24, 0x06, 0x61, 0x81, 0x69, 0x00});
  EXPECT_EQ(Write(WideBox{wstring_t(u"a\u00e9")}, kStream), wide);
}

TEST_F(BinaryGoldenTest, NestedStructureIsFramedByItsLength) {
  Circle circle;
  circle.color = 1;
  circle.center = {2, 3};
  circle.radius = 4;
  // id (5 bytes), base field color, center: length 2 then x y, radius.
  EXPECT_EQ(Write(circle, kNoHeader),
            (Bytes{0x81, 0x80, 0x80, 0x80, 0x03, 0x01, 0x02, 0x00, 0x00, 0x00, 0x02, 0x03, 0x04}));
  // Without prefixes the four length bytes vanish and x and y follow the color directly. The
  // nested structure carries no id in either form.
  EXPECT_EQ(Write(circle, kNoHeader | kNoPrefixes),
            (Bytes{0x81, 0x80, 0x80, 0x80, 0x03, 0x01, 0x02, 0x03, 0x04}));
}

TEST_F(BinaryGoldenTest, EmptyStructureIsItsIdAlone) {
  EXPECT_EQ(Write(Empty{}, kNoHeader), (Bytes{0x26}));
  Empty read;
  std::uint32_t consumed = 0;
  EXPECT_EQ(Read(Bytes{0x26}, read, kNoHeader, &consumed), results::kOk);
  EXPECT_EQ(consumed, 1u);
}

TEST_F(BinaryGoldenTest, BytesWithContainerAndArrayBitsAreAByteVector) {
  // The row of a vector of 16-byte ids as remoting describes it.
  struct Holder {
    ByteVector bytes;
  };
  // The rows are written by hand for a local type, and the list must end with kEndFieldRow.
  static constexpr FieldDescriptor kRows[] = {
      {type_codes::kByte, "bytes", field_flags::kContainer | field_flags::kFixedArray, 0, 16,
       nullptr, nullptr, nullptr, 0, nullptr},
      kEndFieldRow};
  static constexpr SerializationDescriptor kHolder{0x31, "Holder", sizeof(Holder), kRows, nullptr};
  const Holder holder{{1, 2, 3}};
  const Bytes bytes = WriteWith(&holder, &kHolder);
  // The 16 in the row neither pads nor limits the vector: three bytes are written as the count 3
  // and the bytes themselves.
  EXPECT_EQ(bytes, (Bytes{0x01, 0x00, 0x00, 0x00, 0x31, 0x03, 0x01, 0x02, 0x03}));
  Holder back;
  EXPECT_EQ(ReadWith(bytes, &back, &kHolder), results::kOk);
  EXPECT_EQ(back.bytes, holder.bytes);
}

}  // namespace
}  // namespace zun::serialization::testing
