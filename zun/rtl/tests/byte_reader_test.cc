#include "zun/rtl/byte_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace zun {
namespace {

constexpr std::array<std::uint8_t, 9> kBytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

// One read of every width and order, from a start offset: the value it gives,
// or that it refuses and leaves the cursor where it was.
struct ReadCase {
  const char* name;
  std::size_t start;
  std::function<bool(ByteReader&, std::uint64_t&)> read;
  bool ok;
  std::uint64_t value;
  std::size_t offset_after;
};

template <class T, bool (ByteReader::*kRead)(T&)>
bool Read(ByteReader& r, std::uint64_t& out) {
  T v = static_cast<T>(0xAA);
  const bool ok = (r.*kRead)(v);
  out = v;
  return ok;
}

TEST(ByteReaderTest, ReadsAtAcrossAndPastTheEnd) {
  const ReadCase cases[] = {
      {"u8 first", 0, Read<std::uint8_t, &ByteReader::ReadU8>, true, 0x01, 1},
      {"u8 last", 8, Read<std::uint8_t, &ByteReader::ReadU8>, true, 0x09, 9},
      {"u8 at end", 9, Read<std::uint8_t, &ByteReader::ReadU8>, false, 0xAA, 9},
      {"le16", 0, Read<std::uint16_t, &ByteReader::ReadLe16>, true, 0x0201, 2},
      {"be16", 0, Read<std::uint16_t, &ByteReader::ReadBe16>, true, 0x0102, 2},
      {"le16 ending at end", 7, Read<std::uint16_t, &ByteReader::ReadLe16>, true, 0x0908, 9},
      {"le16 across end", 8, Read<std::uint16_t, &ByteReader::ReadLe16>, false, 0xAA, 8},
      {"le32", 1, Read<std::uint32_t, &ByteReader::ReadLe32>, true, 0x05040302, 5},
      {"be32", 1, Read<std::uint32_t, &ByteReader::ReadBe32>, true, 0x02030405, 5},
      {"be32 ending at end", 5, Read<std::uint32_t, &ByteReader::ReadBe32>, true, 0x06070809, 9},
      {"be32 across end", 6, Read<std::uint32_t, &ByteReader::ReadBe32>, false, 0xAA, 6},
      {"le64", 0, Read<std::uint64_t, &ByteReader::ReadLe64>, true, 0x0807060504030201, 8},
      {"be64", 1, Read<std::uint64_t, &ByteReader::ReadBe64>, true, 0x0203040506070809, 9},
      {"le64 across end", 2, Read<std::uint64_t, &ByteReader::ReadLe64>, false, 0xAA, 2},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ByteReader r(kBytes);
    ASSERT_TRUE(r.Seek(c.start));
    std::uint64_t value = 0;
    EXPECT_EQ(c.read(r, value), c.ok);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(r.offset(), c.offset_after);
  }
}

TEST(ByteReaderTest, SeeksSkipsAndByteReadsStopAtTheEnd) {
  ByteReader r(kBytes);
  EXPECT_TRUE(r.Seek(9));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_FALSE(r.Seek(10));
  EXPECT_EQ(r.offset(), 9u);
  ASSERT_TRUE(r.Seek(2));
  EXPECT_FALSE(r.Skip(8));
  EXPECT_FALSE(r.Skip(SIZE_MAX));  // no wrap-around
  EXPECT_TRUE(r.Skip(7));
  ASSERT_TRUE(r.Seek(4));
  std::span<const std::uint8_t> view;
  EXPECT_FALSE(r.ReadBytes(6, view));
  EXPECT_TRUE(view.empty());
  ASSERT_TRUE(r.ReadBytes(5, view));
  EXPECT_EQ(view.data(), kBytes.data() + 4);
  EXPECT_EQ(view.size(), 5u);
  ASSERT_TRUE(r.Seek(6));
  std::array<std::uint8_t, 4> copy{};
  EXPECT_FALSE(r.ReadBytes(copy.data(), 4));
  EXPECT_EQ(copy, (std::array<std::uint8_t, 4>{}));
  EXPECT_TRUE(r.ReadBytes(copy.data(), 3));
  EXPECT_EQ(copy, (std::array<std::uint8_t, 4>{7, 8, 9, 0}));
  EXPECT_TRUE(r.ReadBytes(copy.data(), 0));
}

TEST(ByteReaderTest, SubRangesCannotReadPastTheirParent) {
  ByteReader parent(kBytes);
  ASSERT_TRUE(parent.Skip(2));
  ByteReader sub;
  EXPECT_FALSE(parent.ReadSub(8, sub));  // one past the parent's end
  EXPECT_EQ(parent.offset(), 2u);
  ASSERT_TRUE(parent.ReadSub(3, sub));
  EXPECT_EQ(parent.offset(), 5u);
  EXPECT_EQ(sub.size(), 3u);
  std::uint32_t four = 0;
  EXPECT_FALSE(sub.ReadLe32(four));  // the parent has the bytes, the sub-range not
  std::uint16_t two = 0;
  ASSERT_TRUE(sub.ReadBe16(two));
  EXPECT_EQ(two, 0x0304);

  // At an offset: the edge itself is an empty range, one past it none.
  EXPECT_TRUE(parent.Sub(9, 0, sub));
  EXPECT_TRUE(sub.AtEnd());
  EXPECT_FALSE(parent.Sub(9, 1, sub));
  EXPECT_FALSE(parent.Sub(10, 0, sub));
  EXPECT_FALSE(parent.Sub(1, SIZE_MAX, sub));
  ASSERT_TRUE(parent.Sub(7, 2, sub));
  EXPECT_EQ(parent.offset(), 5u);
  std::uint32_t peek = 0;
  EXPECT_FALSE(sub.PeekLe32At(0, peek));
  EXPECT_TRUE(parent.PeekLe32At(5, peek));
  EXPECT_EQ(peek, 0x09080706u);
  EXPECT_FALSE(parent.PeekLe32At(6, peek));
  EXPECT_FALSE(parent.PeekLe32At(SIZE_MAX, peek));
  std::uint8_t byte = 0;
  EXPECT_FALSE(parent.PeekU8At(9, byte));
}

TEST(ByteReaderTest, AnEmptyOrNullRangeReadsNothing) {
  ByteReader none(nullptr, 5);
  EXPECT_EQ(none.size(), 0u);
  std::uint8_t byte = 0;
  EXPECT_FALSE(none.ReadU8(byte));
  ByteReader sub;
  EXPECT_TRUE(none.ReadSub(0, sub));
  EXPECT_FALSE(none.ReadSub(1, sub));
}

}  // namespace
}  // namespace zun
