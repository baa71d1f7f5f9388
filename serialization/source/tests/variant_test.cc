/*
 * Checks who owns what inside a Variant: clearing, copying and resetting must release exactly what
 * the variant holds and leave referenced values alone. Typed access answers with null when the tag
 * differs. The counting test objects show a missing or doubled release as a wrong number at the
 * end of a scope.
 */
#include "zun/serialization/variant.h"

#include <gtest/gtest.h>

#include "serialization/source/tests/test_types.h"
#include "zun/rtl/testing/test_services.h"

namespace zun {
namespace {

namespace tags = variant_tags;

TEST(VariantTest, ClearingAReferenceLeavesItsTargetAlone) {
  std::int32_t target = 17;
  {
    Variant v = Variant::Reference<tags::kInt32>(&target);
    EXPECT_EQ(v.tag(), 0x4005u);
    *v.Value<tags::kInt32>() = 18;
    v.Clear();
    EXPECT_EQ(v.tag(), tags::kEmpty);
  }
  EXPECT_EQ(target, 18);
}

TEST(VariantTest, ResetToTheSameTagEmptiesWithoutClearing) {
  // The text must be too long for inline storage. A short one would sit inside the string object,
  // and its address would be the same even after a rebuild.
  Variant v = Variant::Of<tags::kString>(string_t("some text that is longer than inline"));
  const char* block = v.Get<tags::kString>()->data();
  ASSERT_EQ(v.Reset(tags::kString), results::kOk);
  EXPECT_EQ(v.tag(), tags::kString);
  EXPECT_TRUE(v.Get<tags::kString>()->empty());
  // Same string object, same block: it was emptied, not rebuilt.
  EXPECT_EQ(v.Get<tags::kString>()->data(), block);
}

TEST(VariantTest, InterfacesAreHeldWithAReferenceEach) {
  testing::StackObject<IObject> object;
  {
    Variant a;
    a.Reset(tags::kInterface);
    // The pointer is stored directly below, so the test adds the reference that the variant will
    // release.
    object.AddRef();
    *a.Get<tags::kInterface>() = &object;
    Variant b = a;
    // One reference for each variant; both are dropped at the end of the scope.
    EXPECT_EQ(object.refs(), 2u);
  }
  EXPECT_EQ(object.refs(), 0u);
}

TEST(VariantTest, WrongTagGivesNull) {
  Variant v = Variant::Of<tags::kUInt32>(5);
  EXPECT_EQ(v.Get<tags::kInt32>(), nullptr);
  EXPECT_EQ(v.Value<tags::kString>(), nullptr);
  ASSERT_NE(v.Value<tags::kUInt32>(), nullptr);
  EXPECT_EQ(*v.Value<tags::kUInt32>(), 5u);
  // A failing Reset still discards the old value and leaves the variant empty.
  EXPECT_EQ(v.Reset(0x77), results::kInvalidType);
  EXPECT_EQ(v.tag(), tags::kEmpty);
}

TEST(VariantTest, ObjectsAreReleasedThroughTheirHolderAndCopiedDeeply) {
  testing::TestAllocator allocator;
  using serialization::testing::Label;
  {
    Variant v;
    v.Reset(tags::kObject);
    AnyObject& held = *v.Get<tags::kObject>();
    held.descriptor = DescriptorOf<Label>();
    held.object = held.descriptor->operations->create(&allocator, nullptr);
    static_cast<Label*>(held.object)->text = "a";
    held.holder = &allocator;
    // The variant releases its holder when it is cleared, so this reference is handed to it.
    allocator.AddRef();
    Variant copy = v;
    const AnyObject& other = *copy.Get<tags::kObject>();
    EXPECT_NE(other.object, held.object);
    EXPECT_EQ(static_cast<Label*>(other.object)->text, "a");
    // The original and its copy are separate objects, each in a block of its own.
    EXPECT_EQ(allocator.live_blocks(), 2);
  }
  EXPECT_EQ(allocator.live_blocks(), 0);
  EXPECT_EQ(allocator.refs(), 0u);
  // No object: only the holder is released.
  Variant empty;
  empty.Reset(tags::kObject);
  allocator.AddRef();
  empty.Get<tags::kObject>()->holder = &allocator;
  empty.Clear();
  EXPECT_EQ(allocator.refs(), 0u);
}

}  // namespace
}  // namespace zun
