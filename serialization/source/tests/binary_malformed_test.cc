// Bytes that no writer produced: every count is checked against what is
// left, nothing is read out of bounds, and each fault has its code.
#include <gtest/gtest.h>

#include "serialization/source/tests/serializer_fixture.h"

namespace zun::serialization::testing {
namespace {

using namespace binary_flags;

class BinaryMalformedTest : public SerializerTest {
 protected:
  Rich MakeRich() {
    Rich r;
    r.name = "name";
    r.title = wstring_t(u"t\u00e9");
    r.path = {{1, 2}, {3, 4}};
    r.numbers = {1, 2, 3};
    r.blob = {1, 2};
    r.limit = {1, true};
    r.comment.emplace(u"c");
    r.extra = Variant::Of<variant_tags::kString>(string_t("v"));
    r.shape.Create<Circle>(DescriptorOf<Circle>(), &locator_.allocator)->radius = 2;
    r.shapes.resize(2);
    r.shapes[1].Create<Shape>(DescriptorOf<Shape>(), &locator_.allocator);
    return r;
  }
};

TEST_F(BinaryMalformedTest, ValuesOutOfTheirRange) {
  const struct {
    const char* what;
    Bytes bytes;
    result_t expected;
  } cases[] = {
      {"six continuation bytes", {0x21, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, results::kUnspecified},
      {"u32 of 2^32", {0x21, 0x90, 0x80, 0x80, 0x80, 0x00}, results::kUnspecified},
      {"wide unit 0x10000", {0x24, 0x01, 0x84, 0x80, 0x00}, results::kUnspecified},
      {"wide unit of four bytes", {0x24, 0x01, 0x81, 0x81, 0x81, 0x01}, results::kUnspecified},
      {"string past the data", {0x25, 0x05, 0x61}, results::kUnspecified},
      {"wide count past the data", {0x24, 0x03, 0x61}, results::kUnspecified},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    U32Box u;
    WideBox w;
    NarrowBox n;
    void* target = c.bytes[0] == 0x21   ? static_cast<void*>(&u)
                   : c.bytes[0] == 0x24 ? static_cast<void*>(&w)
                                        : static_cast<void*>(&n);
    const SerializationDescriptor* d = c.bytes[0] == 0x21   ? DescriptorOf<U32Box>()
                                       : c.bytes[0] == 0x24 ? DescriptorOf<WideBox>()
                                                            : DescriptorOf<NarrowBox>();
    EXPECT_EQ(ReadWith(c.bytes, target, d, kNoHeader), c.expected);
  }
}

TEST_F(BinaryMalformedTest, StreamStringsMustCarryTheirTerminator) {
  WideBox w;
  EXPECT_EQ(ReadWith({0x24, 0x03, 0x61, 0x00}, &w, DescriptorOf<WideBox>(), kStream),
            results::kUnspecified);
  EXPECT_EQ(ReadWith({0x24, 0x04, 0x61, 0x62}, &w, DescriptorOf<WideBox>(), kStream),
            results::kUnspecified);
  NarrowBox n;
  EXPECT_EQ(ReadWith({0x25, 0x02, 0x61, 0x62}, &n, DescriptorOf<NarrowBox>(), kStream),
            results::kUnspecified);
  EXPECT_EQ(ReadWith({0x25, 0x02, 0x61, 0x00}, &n, DescriptorOf<NarrowBox>(), kStream),
            results::kOk);
  EXPECT_EQ(n.value, "a");
}

TEST_F(BinaryMalformedTest, ByteRangeLargerThanItsField) {
  Key8 wide;
  for (int i = 0; i < 8; ++i) wide.key[i] = static_cast<std::uint8_t>(i + 1);
  const Bytes bytes = Write(wide);
  Key4 narrow;
  EXPECT_EQ(Read(bytes, narrow), results::kInvalidSize);
  // The field was not touched.
  EXPECT_EQ(narrow.key[0], 0);
  // A shorter one fills the start.
  Key4 four;
  four.key[0] = 7;
  Key8 read;
  read.key[5] = 9;
  ASSERT_EQ(Read(Write(four), read), results::kOk);
  EXPECT_EQ(read.key[0], 7);
  EXPECT_EQ(read.key[5], 9);
}

TEST_F(BinaryMalformedTest, EveryTruncationAnswersWithoutReadingPastTheEnd) {
  const Rich rich = MakeRich();
  const std::uint32_t forms[] = {0, kNoPrefixes, kAbsoluteOffsets};
  for (std::uint32_t flags : forms) {
    const Bytes bytes = Write(rich, flags);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      // A copy of exactly n bytes, so that ASan sees any read past it.
      auto cut = std::make_unique<std::uint8_t[]>(n ? n : 1);
      std::memcpy(cut.get(), bytes.data(), n);
      Rich read;
      AnyObject target{&read, DescriptorOf<Rich>(), nullptr};
      std::uint32_t consumed = 0;
      const result_t r = plain()->Deserialize(cut.get(), cut.get() + n, &target, &consumed, flags);
      EXPECT_LE(consumed, n);
      // Cut inside the header or the id there is nothing to read at all.
      if (n < 5 && !(flags & kNoHeader)) {
        EXPECT_TRUE(Failed(r)) << n;
      }
    }
  }
}

TEST_F(BinaryMalformedTest, EveryFlippedByteAnswers) {
  const Rich rich = MakeRich();
  const Bytes bytes = Write(rich);
  const int baseline = locator_.allocator.live_blocks();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
      Bytes bad = bytes;
      bad[i] ^= mask;
      AnyObjectPtr made;
      std::uint32_t consumed = 0;
      plain()->Deserialize(bad.data(), bad.data() + bad.size(), &made, &consumed, 0);
      EXPECT_LE(consumed, bad.size());
    }
  }
  EXPECT_EQ(locator_.allocator.live_blocks(), baseline);
}

TEST_F(BinaryMalformedTest, ContainerCountsBeyondTheData) {
  // Many without prefixes: two vectors of elements that take no bytes.
  Bytes bytes = {0x29, 0x64, 0x64};
  bytes.resize(bytes.size() + 100, 0);
  Many many;
  // The count fits the bytes left, but an element that takes none of them is
  // no element of any writer.
  EXPECT_EQ(Read(bytes, many, kNoHeader | kNoPrefixes), results::kUnspecified);
  EXPECT_TRUE(many.a.empty());
  // Nor does a writer produce one.
  Many written;
  written.a.resize(3);
  std::uint32_t size = 0, flags = kNoPrefixes;
  EXPECT_EQ(ex()->GetSerializedSize({&written, DescriptorOf<Many>()}, &flags, &size, nullptr),
            results::kInvalidSize);
  flags = 0;
  EXPECT_EQ(ex()->GetSerializedSize({&written, DescriptorOf<Many>()}, &flags, &size, nullptr),
            results::kOk);
  // A count larger than the bytes left is the data ending: nothing is resized.
  Many few;
  EXPECT_EQ(Read(Bytes{0x29, 0x7F, 0x00}, few, kNoHeader | kNoPrefixes), results::kOk);
  EXPECT_TRUE(few.a.empty());
}

TEST_F(BinaryMalformedTest, PrefixesThatPointOutside) {
  Circle circle;
  Bytes bytes = Write(circle, kNoHeader | kAbsoluteOffsets);
  // Top-level prefix at offset 5: an end before the prefix itself.
  Bytes back = bytes;
  back[5] = 0x02;
  Circle read;
  EXPECT_EQ(Read(back, read, kNoHeader | kAbsoluteOffsets), results::kUnspecified);
  Bytes beyond = bytes;
  beyond[5] = 0x7F;
  EXPECT_EQ(Read(beyond, read, kNoHeader | kAbsoluteOffsets), results::kOutOfSpace);
}

TEST_F(BinaryMalformedTest, ObjectOfATypeTheFieldCannotHold) {
  // A Node whose next is a Label: the data may not choose what next points at.
  Node node;
  node.next.Create<Label>(DescriptorOf<Label>(), &locator_.allocator)->text = "x";
  const Bytes bytes = Write(node);
  Node read;
  EXPECT_EQ(Read(bytes, read), results::kInvalidType);
  EXPECT_EQ(read.next.object, nullptr);
}

TEST_F(BinaryMalformedTest, UnknownObjectTypesAreSkipped) {
  Rich rich = MakeRich();
  const Bytes bytes = Write(rich);
  ASSERT_EQ(registry_->UnregisterMetaInfo(DescriptorOf<Circle>()->id), results::kOk);
  Rich read;
  EXPECT_EQ(Read(bytes, read), results::kOk);
  EXPECT_EQ(read.shape.object, nullptr);
  // The fields after the unknown object were read from the right place.
  ASSERT_EQ(read.shapes.size(), 2u);
  EXPECT_NE(read.shapes[1].object, nullptr);
}

Bytes NodeChain(int depth) {
  Bytes inner = {0x00};  // absent
  for (int i = 0; i < depth; ++i) {
    Bytes wrapped = {0x01, 0x28};
    const std::uint32_t n = static_cast<std::uint32_t>(inner.size());
    for (int b = 0; b < 4; ++b) wrapped.push_back(static_cast<std::uint8_t>(n >> (8 * b)));
    wrapped.insert(wrapped.end(), inner.begin(), inner.end());
    inner.swap(wrapped);
  }
  Bytes bytes = {0x01, 0x00, 0x00, 0x00, 0x28};
  bytes.insert(bytes.end(), inner.begin(), inner.end());
  return bytes;
}

TEST_F(BinaryMalformedTest, NestingHasABound) {
  Node shallow;
  EXPECT_EQ(Read(NodeChain(30), shallow), results::kOk);
  Node deep;
  EXPECT_EQ(Read(NodeChain(1000), deep), results::kUnspecified);

  // Writing a chain deeper than the bound fails the same way.
  Node head;
  Node* at = &head;
  for (int i = 0; i < 100; ++i)
    at = at->next.Create<Node>(DescriptorOf<Node>(), &locator_.allocator);
  std::uint32_t size = 0, flags = 0;
  EXPECT_EQ(ex()->GetSerializedSize({&head, DescriptorOf<Node>()}, &flags, &size, nullptr),
            results::kUnspecified);
}

TEST_F(BinaryMalformedTest, NullDataIsRefusedAtTheBoundary) {
  void* object = nullptr;
  EXPECT_EQ(plain()->Deserialize(nullptr, 4, &object, DescriptorOf<U32Box>()),
            results::kUnknownException);
  std::uint32_t size = 0;
  EXPECT_EQ(plain()->Serialize(ObjectRef{nullptr, nullptr}, nullptr, nullptr, &size, 0),
            results::kUnknownException);
}

TEST_F(BinaryMalformedTest, ASerializerThatCannotResolveAnythingIsNotInitialized) {
  BinarySerializer* lone = nullptr;
  ASSERT_EQ(CreateObject(&locator_, &lone, static_cast<IMetaInfoRegistry*>(nullptr), 0u, false),
            results::kOk);
  auto serializer = InterfacePtr<BinarySerializer>::Adopt(lone);
  const U32Box box{1};
  std::uint32_t size = 0, flags = 0;
  EXPECT_EQ(serializer->GetSerializedSize({&box, DescriptorOf<U32Box>()}, &flags, &size, nullptr),
            results::kNotInitialized);
  // A creation mode other than 0 and 1 fails construction.
  BinarySerializer* bad = nullptr;
  EXPECT_EQ(CreateObject(&locator_, &bad, static_cast<IMetaInfoRegistry*>(nullptr), 2u, false),
            results::kUnknownException);
}

}  // namespace
}  // namespace zun::serialization::testing
