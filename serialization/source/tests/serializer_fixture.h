// A binary serializer over a real metainfo registry that knows the test
// types, on the counting test services.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "serialization/source/binary_serializer.h"
#include "serialization/source/metainfo_registry_impl.h"
#include "serialization/source/tests/test_types.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::serialization::testing {

using Bytes = std::vector<std::uint8_t>;

// Tests derive from this to write an object to bytes and read it back with one call each. TearDown
// fails any test that leaves a reference or a block behind.
class SerializerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services::MetaInfoRegistryImpl* registry = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &registry), results::kOk);
    registry_ = InterfacePtr<services::MetaInfoRegistryImpl>::Adopt(registry);
    std::size_t count = 0;
    const SerializationDescriptor* const* all = AllTestDescriptors(&count);
    // Only the types in this table are known by id. A test with a type of its own registers it
    // first, as the address tests do with Peer.
    for (std::size_t i = 0; i < count; ++i)
      ASSERT_EQ(registry_->RegisterMetaInfo(all[i]), results::kOk);
    BinarySerializer* serializer = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &serializer, static_cast<IMetaInfoRegistry*>(registry_.get()),
                           0u, false),
              results::kOk);
    serializer_ = InterfacePtr<BinarySerializer>::Adopt(serializer);
  }
  void TearDown() override {
    // The serializer was given the registry, so it is released first; both must be gone before the
    // locator's counts mean anything.
    serializer_.reset();
    registry_.reset();
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }

  // The same object through two interfaces: writing goes through this one, reading through
  // plain().
  IBinarySerializerEx* ex() { return serializer_.get(); }
  IBinarySerializer* plain() { return serializer_.get(); }

  template <class T>
  Bytes Write(const T& object, std::uint32_t flags = 0) {
    return WriteWith(&object, DescriptorOf<T>(), flags);
  }
  Bytes WriteWith(const void* object, const SerializationDescriptor* descriptor,
                  std::uint32_t flags = 0) {
    // Starts as an empty range; on success it holds a block of the test allocator that is freed
    // after the copy.
    ByteRange range{nullptr, nullptr};
    const result_t r =
        ex()->Serialize({object, descriptor}, &locator_.allocator, &flags, &range, nullptr);
    EXPECT_EQ(r, results::kOk);
    // EXPECT does not stop the function, so a failed write has to leave here, before the range is
    // used.
    if (Failed(r)) return {};
    Bytes bytes(range.begin, range.end);
    locator_.allocator.Free(range.begin);
    return bytes;
  }
  // Reads into `object` in place.
  template <class T>
  result_t Read(const Bytes& bytes, T& object, std::uint32_t flags = 0,
                std::uint32_t* consumed = nullptr) {
    return ReadWith(bytes, &object, DescriptorOf<T>(), flags, consumed);
  }
  result_t ReadWith(const Bytes& bytes, void* object, const SerializationDescriptor* descriptor,
                    std::uint32_t flags = 0, std::uint32_t* consumed = nullptr) {
    // The object belongs to the caller, so no holder is given for it.
    AnyObject target{object, descriptor, nullptr};
    std::uint32_t done = 0;
    const result_t r =
        plain()->Deserialize(bytes.data(), bytes.data() + bytes.size(), &target, &done, flags);
    // Set after a failed read too, so a test can see how far it got.
    if (consumed) *consumed = done;
    return r;
  }

  zun::testing::TestLocator locator_;
  InterfacePtr<services::MetaInfoRegistryImpl> registry_;
  InterfacePtr<BinarySerializer> serializer_;
};

}  // namespace zun::serialization::testing
