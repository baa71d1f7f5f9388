// Described structures through the binary form and back.
#include <gtest/gtest.h>

#include "serialization/source/tests/serializer_fixture.h"
#include "zun/serialization/value_types.h"

namespace zun::serialization::testing {

// Values with their own byte form, in containers.
struct Addresses {
  std::vector<ipv4_t> list;
  ipv4_t pair[2];
};
ZUN_DECLARE_SERIALIZABLE(Addresses, 0x2C)
ZUN_DEFINE_SERIALIZABLE(Addresses, ZUN_FIELD(Addresses, list), ZUN_FIELD(Addresses, pair))

namespace {

using namespace binary_flags;

void ExpectEqual(const Rich& a, const Rich& b) {
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.flag, b.flag);
  EXPECT_EQ(a.i8, b.i8);
  EXPECT_EQ(a.u16, b.u16);
  EXPECT_EQ(a.i64, b.i64);
  EXPECT_EQ(a.u64, b.u64);
  EXPECT_EQ(a.ratio, b.ratio);
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.origin, b.origin);
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.numbers, b.numbers);
  EXPECT_EQ(0, std::memcmp(a.key, b.key, sizeof(a.key)));
  EXPECT_EQ(a.blob, b.blob);
  EXPECT_EQ(a.limit.value, b.limit.value);
  EXPECT_EQ(a.limit.enabled, b.limit.enabled);
  ASSERT_EQ(a.comment.has_value(), b.comment.has_value());
  if (a.comment.has_value()) {
    EXPECT_EQ(*a.comment, *b.comment);
  }
  ASSERT_EQ(a.extra.tag(), b.extra.tag());
  ASSERT_EQ(a.shape.object != nullptr, b.shape.object != nullptr);
  if (a.shape.object) {
    ASSERT_EQ(a.shape.descriptor, b.shape.descriptor);
    const auto* ca = a.shape.get<Circle>();
    const auto* cb = b.shape.get<Circle>();
    EXPECT_EQ(ca->color, cb->color);
    EXPECT_EQ(ca->center, cb->center);
    EXPECT_EQ(ca->radius, cb->radius);
  }
  ASSERT_EQ(a.shapes.size(), b.shapes.size());
  for (std::size_t i = 0; i < a.shapes.size(); ++i) {
    EXPECT_EQ(a.shapes[i].descriptor, b.shapes[i].descriptor);
    EXPECT_EQ(a.shapes[i].object != nullptr, b.shapes[i].object != nullptr);
  }
}

class BinaryRoundTripTest : public SerializerTest {
 protected:
  Rich MakeRich() {
    Rich r;
    r.version = 7;
    r.name = "settings";
    r.flag = true;
    r.i8 = -5;
    r.u16 = 0xBEEF;
    r.i64 = -1234567890123;
    r.u64 = 0xFEDCBA9876543210u;
    r.ratio = 0.125;
    // Latin, CJK and a character outside the BMP (a surrogate pair).
    r.title = wstring_t(u"caf\u00e9 \u6f22\u5b57 \U0001F600");
    r.origin = {-1, 2};
    r.path = {{1, 2}, {3, 4}, {-5, -6}};
    r.numbers = {0, 127, 128, 0xFFFFFFFFu};
    const std::uint8_t key[4] = {9, 8, 7, 6};
    std::memcpy(r.key, key, 4);
    r.blob = {0, 1, 2, 255};
    r.limit = {42, true};
    r.comment.emplace(u"\u00fcber");
    r.extra.Reset(variant_tags::kInt32);
    *r.extra.Get<variant_tags::kInt32>() = -77;
    Circle* circle = r.shape.Create<Circle>(DescriptorOf<Circle>(), &locator_.allocator);
    circle->color = 3;
    circle->center = {10, 20};
    circle->radius = 5;
    r.shapes.resize(3);
    r.shapes[0].Create<Shape>(DescriptorOf<Shape>(), &locator_.allocator)->color = 1;
    r.shapes[2].Create<Label>(DescriptorOf<Label>(), &locator_.allocator)->text = "x";
    return r;
  }
};

TEST_F(BinaryRoundTripTest, RichStructureInEveryForm) {
  const std::uint32_t forms[] = {0,        kNoPrefixes,           kAbsoluteOffsets,
                                 kStream,  kStream | kNoPrefixes, kStream | kAbsoluteOffsets,
                                 kNoHeader};
  const int baseline = locator_.allocator.live_blocks();
  for (std::uint32_t flags : forms) {
    SCOPED_TRACE(flags);
    {
      const Rich original = MakeRich();
      Bytes bytes = Write(original, flags);
      // The reader of the stream form is given the bytes after its header.
      if (flags & kStream) bytes.erase(bytes.begin(), bytes.begin() + 12);
      Rich read;
      std::uint32_t consumed = 0;
      ASSERT_EQ(Read(bytes, read, flags, &consumed), results::kOk);
      EXPECT_EQ(consumed, bytes.size());
      ExpectEqual(original, read);
      EXPECT_EQ(*read.extra.Get<variant_tags::kInt32>(), -77);
    }
    EXPECT_EQ(locator_.allocator.live_blocks(), baseline);
  }
}

TEST_F(BinaryRoundTripTest, ReadingCreatesTheObjectFromTheStoredId) {
  const Rich original = MakeRich();
  const Bytes bytes = Write(original);
  AnyObjectPtr made;
  ASSERT_EQ(plain()->Deserialize(bytes.data(), bytes.data() + bytes.size(), &made, nullptr, 0),
            results::kOk);
  ASSERT_EQ(made.descriptor, DescriptorOf<Rich>());
  ExpectEqual(original, *made.get<Rich>());
}

TEST_F(BinaryRoundTripTest, AbsentOptionalsAndEmptyContainers) {
  Rich empty;
  Rich read = MakeRich();  // everything set, so that reading must clear it
  ASSERT_EQ(Read(Write(empty), read), results::kOk);
  ExpectEqual(empty, read);
  EXPECT_FALSE(read.comment.has_value());
  EXPECT_EQ(read.shape.object, nullptr);
  EXPECT_EQ(read.extra.tag(), variant_tags::kEmpty);
}

TEST_F(BinaryRoundTripTest, OptionalCompanionsAreStoredAroundTheValue) {
  Rich with;
  with.limit = {5, true};
  Rich without;
  without.limit = {5, false};
  // enabled_t: value then flag; initialized_t absent: the flag alone.
  const Bytes a = Write(with, kNoHeader | kNoPrefixes);
  const Bytes b = Write(without, kNoHeader | kNoPrefixes);
  ASSERT_EQ(a.size(), b.size());
  std::size_t diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) ++diff;
  EXPECT_EQ(diff, 1u);
}

TEST_F(BinaryRoundTripTest, VariantFieldsOfEveryCarriedTag) {
  Rich r;
  const auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    Rich read;
    ASSERT_EQ(Read(Write(r), read), results::kOk);
    ASSERT_EQ(read.extra.tag(), r.extra.tag());
  };
  check("empty");
  r.extra = Variant::Of<variant_tags::kDouble>(2.5);
  check("double");
  r.extra = Variant::Of<variant_tags::kWideString>(wstring_t(u"\U00010348"));
  check("wide");
  r.extra = Variant::Of<variant_tags::kByteVector>(ByteVector{1, 2, 3});
  check("bytes");
  {
    Variant object;
    object.Reset(variant_tags::kObject);
    AnyObject& held = *object.Get<variant_tags::kObject>();
    held.descriptor = DescriptorOf<Label>();
    held.object = held.descriptor->operations->create(&locator_.allocator, nullptr);
    static_cast<Label*>(held.object)->text = "held";
    held.holder = &locator_.allocator;
    held.holder->AddRef();
    r.extra = object;
  }
  Rich read;
  ASSERT_EQ(Read(Write(r), read), results::kOk);
  ASSERT_EQ(read.extra.tag(), variant_tags::kObject);
  const AnyObject* held = read.extra.Get<variant_tags::kObject>();
  ASSERT_EQ(held->descriptor, DescriptorOf<Label>());
  EXPECT_EQ(static_cast<Label*>(held->object)->text, "held");
}

TEST_F(BinaryRoundTripTest, VariantHoldingAnInterfaceIsNotSupported) {
  Rich r;
  r.extra.Reset(variant_tags::kInterface);
  ByteRange range{nullptr, nullptr};
  std::uint32_t flags = 0;
  EXPECT_EQ(
      ex()->Serialize({&r, DescriptorOf<Rich>()}, &locator_.allocator, &flags, &range, nullptr),
      results::kNotSupported);
}

TEST_F(BinaryRoundTripTest, OlderDataLeavesTrailingFieldsAndNewerDataIsSkipped) {
  OldRich old;
  old.version = 3;
  old.name = "old";
  old.flag = true;
  old.i8 = 9;
  Rich read;
  read.u16 = 1234;  // not in the older data: must stay
  read.title = wstring_t(u"kept");
  ASSERT_EQ(Read(Write(old), read), results::kOk);
  EXPECT_EQ(read.version, 3u);
  EXPECT_EQ(read.name, "old");
  EXPECT_TRUE(read.flag);
  EXPECT_EQ(read.i8, 9);
  EXPECT_EQ(read.u16, 1234);
  EXPECT_EQ(read.title, u"kept");

  const Rich newer = MakeRich();
  const Bytes bytes = Write(newer);
  OldRich older;
  std::uint32_t consumed = 0;
  ASSERT_EQ(Read(bytes, older, 0, &consumed), results::kOk);
  EXPECT_EQ(consumed, bytes.size());
  EXPECT_EQ(older.name, "settings");
  EXPECT_EQ(older.i8, -5);

  // Without prefixes nothing is skipped: the reader stops after its fields.
  const Bytes unframed = Write(newer, kNoPrefixes);
  ASSERT_EQ(Read(unframed, older, kNoPrefixes, &consumed), results::kOk);
  EXPECT_LT(consumed, unframed.size());
}

TEST_F(BinaryRoundTripTest, SerializedSizeIsWhatSerializeWrites) {
  const Rich rich = MakeRich();
  const std::uint32_t forms[] = {0, kNoPrefixes, kAbsoluteOffsets, kStream, kNoHeader};
  for (std::uint32_t flags : forms) {
    std::uint32_t size = 0;
    std::uint32_t f = flags;
    ASSERT_EQ(ex()->GetSerializedSize({&rich, DescriptorOf<Rich>()}, &f, &size, nullptr),
              results::kOk);
    EXPECT_EQ(size, Write(rich, flags).size()) << flags;
  }
}

TEST_F(BinaryRoundTripTest, CallerBuffersThatAreTooSmall) {
  const U32Box box{300};
  std::uint8_t small[3];
  std::uint8_t* buffer = small;
  std::uint32_t size = sizeof(small);
  EXPECT_EQ(plain()->Serialize({&box, DescriptorOf<U32Box>()}, nullptr, &buffer, &size, 0),
            results::kBufferTooSmall);
  size = sizeof(small);
  EXPECT_EQ(plain()->Serialize({&box, DescriptorOf<U32Box>()}, nullptr, &buffer, &size, kCountOnly),
            results::kBufferTooSmall);
  EXPECT_EQ(size, 7u);
  // A buffer that fits is used as it is; one that does not grows into a block.
  std::uint8_t fits[7];
  buffer = fits;
  size = sizeof(fits);
  ASSERT_EQ(plain()->Serialize(&box, DescriptorOf<U32Box>(), nullptr, &buffer, &size),
            results::kOk);
  EXPECT_EQ(buffer, fits);
  EXPECT_EQ(size, 7u);
  buffer = small;
  size = sizeof(small);
  ASSERT_EQ(plain()->Serialize(&box, DescriptorOf<U32Box>(), &locator_.allocator, &buffer, &size),
            results::kOk);
  EXPECT_NE(buffer, small);
  EXPECT_EQ(Bytes(buffer, buffer + size), (Bytes{1, 0, 0, 0, 0x21, 0x82, 0x2C}));
  locator_.allocator.Free(buffer);
}

TEST_F(BinaryRoundTripTest, HeaderFlags) {
  const Bytes bytes = Write(U32Box{1}, kNoPrefixes);
  U32Box box;
  EXPECT_EQ(Read(bytes, box, kNoPrefixes), results::kOk);
  EXPECT_EQ(Read(bytes, box, kNoPrefixes | 0x1), results::kInvalidSignature);
  // A reader given 0 takes the stored flags and walks by them.
  std::uint32_t flags = 0;
  ConstByteRange range{bytes.data(), bytes.data() + bytes.size()};
  AnyObject target{&box, DescriptorOf<U32Box>(), nullptr};
  EXPECT_EQ(ex()->Deserialize(&target, &flags, &range, nullptr), results::kOk);
  EXPECT_EQ(flags, kNoPrefixes);
  // Flags above the 16 stored bits match what was stored of them.
  Rich rich = MakeRich();
  const Bytes absolute = Write(rich, kAbsoluteOffsets);
  Rich read;
  EXPECT_EQ(Read(absolute, read, kAbsoluteOffsets), results::kOk);
  ExpectEqual(rich, read);
}

TEST_F(BinaryRoundTripTest, StoredIdMustMatchTheGivenDescriptor) {
  const Bytes bytes = Write(U32Box{1});
  I32Box other;
  EXPECT_EQ(Read(bytes, other), results::kNotMatched);
}

TEST_F(BinaryRoundTripTest, ErrorChainNamesEveryLevelAndTheStopOffset) {
  Rich rich = MakeRich();
  // A Label where only shapes may be: its reader refuses it.
  rich.shape.reset();
  rich.shape.Create<Label>(DescriptorOf<Label>(), &locator_.allocator)->text = "not a shape";
  const Bytes bytes = Write(rich);
  Rich read;
  AnyObject target{&read, DescriptorOf<Rich>(), nullptr};
  std::uint32_t flags = 0;
  ConstByteRange range{bytes.data(), bytes.data() + bytes.size()};
  ISerializerError* error = nullptr;
  ASSERT_EQ(ex()->Deserialize(&target, &flags, &range, &error), results::kInvalidType);
  ASSERT_NE(error, nullptr);
  auto head = InterfacePtr<ISerializerError>::Adopt(error);
  result_t r = 0;
  ASSERT_EQ(head->GetResult(&r), results::kOk);
  EXPECT_EQ(r, results::kInvalidType);
  InterfacePtr<ISerializerErrorInfo> info;
  ASSERT_EQ(head.As(info), results::kOk);
  SerializerErrorInfo record;
  ASSERT_EQ(info->GetInfo(&record), results::kOk);
  EXPECT_STREQ(record.field.name, "shape");
  EXPECT_EQ(record.descriptor.id, DescriptorOf<Rich>()->id);
  std::uint32_t offset = 0;
  ASSERT_EQ(info->GetStopOffset(&offset), results::kOk);
  EXPECT_GT(offset, 0u);
  EXPECT_LT(offset, bytes.size());
  ISerializerErrorInfo* next = nullptr;
  EXPECT_EQ(info->GetNext(&next), results::kFalse);
  EXPECT_EQ(next, nullptr);
}

TEST_F(BinaryRoundTripTest, ErrorDescriptions) {
  const Bytes bytes = {1, 0, 0, 0, 0x21, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  U32Box box;
  AnyObject target{&box, DescriptorOf<U32Box>(), nullptr};
  std::uint32_t flags = 0;
  ConstByteRange range{bytes.data(), bytes.data() + bytes.size()};
  ISerializerError* error = nullptr;
  ASSERT_EQ(ex()->Deserialize(&target, &flags, &range, &error), results::kUnspecified);
  auto head = InterfacePtr<ISerializerError>::Adopt(error);
  wstring_t text;
  ASSERT_EQ(head->GetDescription(&text), results::kOk);
  EXPECT_EQ(text, u"Serializer can't deserialize specified object with specified descriptor");
}

}  // namespace
}  // namespace zun::serialization::testing

namespace zun::serialization::testing {
namespace {

// A container of values with their own bytes is a count and each value's
// bytes, not the container's memory taken for one value.
TEST_F(BinaryRoundTripTest, ContainersOfAddressesCarryEachAddress) {
  Addresses written;
  written.list = {{0x01020304}, {0xC0A8010A}, {7}};
  written.pair[0].address = 5;
  written.pair[1].address = 0xFFFFFFFF;
  const Bytes bytes = WriteWith(&written, DescriptorOf<Addresses>(), kNoHeader);
  const Bytes expected = {0x2C, 3,    0x04, 0x03, 0x02, 0x01, 0x0A, 0x01, 0xA8, 0xC0, 7,
                          0,    0,    0,    2,    5,    0,    0,    0,    0xFF, 0xFF, 0xFF,
                          0xFF};
  EXPECT_EQ(bytes, expected);
  Addresses read;
  read.list = {{9}};
  ASSERT_EQ(ReadWith(bytes, &read, DescriptorOf<Addresses>(), kNoHeader), results::kOk);
  EXPECT_EQ(read.list, written.list);
  EXPECT_EQ(read.pair[0], written.pair[0]);
  EXPECT_EQ(read.pair[1], written.pair[1]);
}

TEST_F(BinaryRoundTripTest, KeyFieldIsFoundInTheBase) {
  const FieldDescriptor* key = serializer_->FindKeyField(DescriptorOf<DerivedKeyed>());
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(key->name, "key");
  EXPECT_EQ(serializer_->FindKeyField(DescriptorOf<Point>()), nullptr);
}

}  // namespace
}  // namespace zun::serialization::testing
