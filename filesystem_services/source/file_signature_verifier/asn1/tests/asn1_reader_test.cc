/*
 * Checks how Asn1Reader reads headers, moves between siblings and descends into children, using
 * short hand-written encodings. A table covers single headers, each reached through Next so that
 * its result code can be seen, and separate tests cover detached readers, indefinite-length walks,
 * parent bounds and tag classes. Many cases check the result code and IsValid separately, because
 * a header can be read successfully and still leave the reader on nothing.
 */
#include "filesystem_services/source/file_signature_verifier/asn1/asn1_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filesystem_services/source/file_signature_verifier/testing/hex_bytes.h"

namespace zun::filesystem_services::asn1 {
namespace {

using testing::HexBytes;

// A reader standing on the element after a leading INTEGER, so that each case's
// header is read by Next and its result can be seen.
struct AfterInteger {
  // `bytes` must be declared before `reader`, since members are initialised in that order and the
  // reader points into the vector. The INTEGER has one content octet, so the reader starts out
  // valid.
  explicit AfterInteger(const std::string& hex) : bytes(HexBytes("02 01 00 " + hex)), reader(bytes) {}
  std::vector<std::uint8_t> bytes;
  Asn1Reader reader;
};

TEST(Asn1Reader, EmptyAndDetachedReaders) {
  Asn1Reader detached;
  EXPECT_FALSE(detached.IsValid());
  // A detached reader answers kInvalidState, while an attached one at the end of its range answers
  // kNotReady. An empty range counts as detached.
  EXPECT_EQ(detached.Next(), results::kInvalidState);
  Asn1Reader children;
  EXPECT_EQ(detached.GetChildren(children), results::kInvalidState);

  Asn1Reader empty(ByteView{});
  EXPECT_FALSE(empty.IsValid());
  EXPECT_EQ(empty.Next(), results::kInvalidState);

  // The only element is empty and ends the range: nothing to stand on.
  const auto null = HexBytes("05 00");
  Asn1Reader last(null);
  // IsValid needs the content position to be before the end of the range, and here the two are
  // equal after the header.
  EXPECT_FALSE(last.IsValid());
  EXPECT_EQ(last.Next(), results::kNotReady);
}

// `valid` is separate from `result` because "04 00" at the end reads with kOk yet leaves nothing
// to stand on. `length` is compared only in rows that end valid.
struct HeaderCase {
  const char* name;
  const char* hex;  // read after an INTEGER
  result_t result;
  std::uint32_t tag_number;
  std::uint32_t length;
  bool valid;
};

TEST(Asn1Reader, ReadsOrRejectsEachHeader) {
  // In the high-tag rows 0x9f has its low five bits set, so the number follows in base 128: 0x40
  // is 64, and 87 ff ff 7f is 0xFFFFFF. Five such octets still read with kOk but report 0, which
  // stays valid because the class is not universal. Indefinite lengths include the closing octets,
  // so "24 80 00 00" has length 2.
  const HeaderCase kCases[] = {
      {"end of range", "", results::kNotFound, 0, 0, false},
      {"identifier is the last octet", "30", results::kFalse, 0, 0, false},
      {"short form", "04 01 aa", results::kOk, 4, 1, true},
      {"short form, empty, at the end", "04 00", results::kOk, 4, 0, false},
      {"long form of four octets", "04 84 00 00 00 01 aa", results::kOk, 4, 1, true},
      {"long form of five octets", "04 85 00 00 00 00 01 aa", results::kNotSupported, 4, 0, false},
      {"long form octets cut off", "04 82 00", results::kBufferTooSmall, 0, 0, false},
      {"long form content at the end", "04 81 00", results::kBufferTooSmall, 0, 0, false},
      {"content past the range", "04 02 aa", results::kInvalidSize, 0, 0, false},
      {"hostile 32-bit length", "04 84 ff ff ff ff aa", results::kInvalidSize, 0, 0, false},
      {"high tag number", "9f 40 01 aa", results::kOk, 64, 1, true},
      {"high tag number of four octets", "9f 87 ff ff 7f 01 aa", results::kOk, 0xFFFFFF, 1, true},
      {"high tag number of five octets", "9f 81 80 80 80 01 01 aa", results::kOk, 0, 1, true},
      {"high tag number cut off", "9f 81", results::kBufferTooSmall, 0, 0, false},
      {"high tag number, no length", "9f 40", results::kFalse, 0, 0, false},
      {"indefinite, empty", "24 80 00 00", results::kOk, 4, 2, true},
      {"indefinite, nested", "30 80 30 80 00 00 00 00 05 00", results::kOk, 16, 6, true},
      {"indefinite without end-of-contents", "24 80 04 01 aa", results::kUnexpected, 0, 0, false},
      {"indefinite, inner overrun", "30 80 04 05 aa 00 00", results::kUnexpected, 0, 0, false},
      {"indefinite, inner hostile length", "30 80 04 84 ff ff ff ff 00 00", results::kUnexpected,
       0, 0, false},
      {"indefinite, inner length of five octets", "30 80 04 85 00 00 00 00 00 00 00",
       results::kUnexpected, 0, 0, false},
      {"indefinite, lone end-of-contents octet", "30 80 00", results::kUnexpected, 0, 0, false},
      // High tag numbers inside an indefinite element are measured whole.
      {"indefinite around a high tag number", "30 80 bf 20 01 aa 00 00", results::kOk, 16, 6,
       true},
  };
  for (const HeaderCase& c : kCases) {
    // Names the row in any failure message, as all rows share the same checks.
    SCOPED_TRACE(c.name);
    AfterInteger at(c.hex);
    ASSERT_TRUE(at.reader.IsValid());
    EXPECT_EQ(at.reader.Next(), c.result);
    EXPECT_EQ(at.reader.tag_number(), c.tag_number);
    EXPECT_EQ(at.reader.IsValid(), c.valid);
    if (c.valid) {
      EXPECT_EQ(at.reader.length(), c.length);
    } else {
      // A reader left on nothing hands nothing out.
      ByteView content;
      EXPECT_EQ(at.reader.GetContent(content), results::kInvalidState);
      // Whatever the first failure was, the reader is now at the end of its range, so a further
      // Next gives one uniform answer.
      EXPECT_EQ(at.reader.Next(), results::kNotReady);
    }
  }
}

TEST(Asn1Reader, WalksAnIndefiniteSequence) {
  const auto bytes = HexBytes("30 80 02 01 05 04 01 aa 00 00");
  Asn1Reader top(bytes);
  ASSERT_TRUE(top.IsValid());
  EXPECT_TRUE(top.IsType(tag_class::Universal, universal_tag::Sequence));
  EXPECT_TRUE(top.constructed());
  Asn1Reader child;
  // The child's range is the eight octets after "30 80", closing marker included, so the walk
  // meets that marker as an element.
  ASSERT_EQ(top.GetChildren(child), results::kOk);
  EXPECT_TRUE(child.IsType(tag_class::Universal, universal_tag::Integer));
  ASSERT_EQ(child.Next(), results::kOk);
  ByteView content;
  ASSERT_EQ(child.GetContent(content), results::kOk);
  EXPECT_EQ(std::vector<std::uint8_t>(content.begin(), content.end()), HexBytes("aa"));
  // Identifier, length and one content octet: 04 01 aa.
  EXPECT_EQ(child.element().size(), 3u);
  // The end-of-contents marker ends the walk.
  EXPECT_EQ(child.Next(), results::kOk);
  // Next read the marker's header successfully, so a loop that tests only the result code would
  // take it for an element. IsValid is what ends the walk.
  EXPECT_FALSE(child.IsValid());
  EXPECT_EQ(child.Next(), results::kNotReady);
}

TEST(Asn1Reader, ChildrenStayInsideTheirParent) {
  // The parent holds three octets; its child claims five although the
  // buffer has them.
  const auto bytes = HexBytes("30 03 04 05 aa aa aa aa aa");
  Asn1Reader top(bytes);
  ASSERT_TRUE(top.IsValid());
  Asn1Reader child;
  // The child's range is 04 05 aa: a length of five with one octet left.
  EXPECT_EQ(top.GetChildren(child), results::kInvalidSize);
  EXPECT_FALSE(child.IsValid());

  // An empty parent at the end of its range stands on nothing.
  const auto empty = HexBytes("30 00");
  Asn1Reader last(empty);
  // Here the parent itself is invalid, because its empty content starts at the end of the range.
  EXPECT_EQ(last.GetChildren(child), results::kInvalidState);
  // An empty parent before other elements has no first child.
  const auto before = HexBytes("30 00 05 00");
  Asn1Reader first(before);
  // The 05 00 that follows makes the parent valid, but its own content is empty, so the child
  // finds no element.
  EXPECT_EQ(first.GetChildren(child), results::kNotFound);

  // Siblings: Next goes past the whole element, content included.
  const auto siblings = HexBytes("04 02 30 00 02 01 07");
  Asn1Reader walk(siblings);
  // The content 30 00 looks like an empty SEQUENCE. Landing on it instead of the INTEGER would
  // show that Next had stepped into the content.
  EXPECT_EQ(walk.Next(), results::kOk);
  EXPECT_TRUE(walk.IsType(tag_class::Universal, universal_tag::Integer));
  EXPECT_EQ(walk.Next(), results::kNotFound);
}

TEST(Asn1Reader, ReportsTagClassAndConstructedBit) {
  const auto bytes = HexBytes("a0 03 02 01 01 61 00 05 00");
  Asn1Reader reader(bytes);
  // 0xa0 is class 2, constructed, number 0. Only a universal 0 marks end-of-contents, so this
  // reader can move on.
  EXPECT_TRUE(reader.IsType(tag_class::ContextSpecific, 0));
  EXPECT_TRUE(reader.constructed());
  ASSERT_EQ(reader.Next(), results::kOk);
  EXPECT_TRUE(reader.IsType(tag_class::Application, 1));
  EXPECT_TRUE(reader.constructed());
  // The element 61 00 is empty, yet the reader is valid because 05 00 still follows it in the
  // range.
  EXPECT_TRUE(reader.IsValid());
}

}  // namespace
}  // namespace zun::filesystem_services::asn1
