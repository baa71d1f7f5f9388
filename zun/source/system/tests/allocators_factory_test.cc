/*
 * Exercises the allocators that the factory makes: zero filling, reallocation, cleanup on the last
 * release and interface queries. The fixture creates the factory on a test locator, and each test
 * gets its allocator from that factory. Teardown then releases the factory and expects the locator
 * to have nothing outstanding.
 */
#include "zun/source/system/allocators_factory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "zun/rtl/testing/test_services.h"

namespace zun::services {
namespace {

class AllocatorsFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateObject(&locator_, &factory_), results::kOk); }
  void TearDown() override {
    // The tests' allocator pointers are locals and already gone, so this should be the last
    // reference that keeps the locator in use.
    factory_->Release();
    EXPECT_EQ(locator_.outstanding(), 0u);
  }
  InterfacePtr<IAllocator> Make(std::uint32_t flags) {
    InterfacePtr<IAllocator> allocator;
    EXPECT_EQ(factory_->CreateAllocatorEx(flags, allocator.Out()), results::kOk);
    return allocator;
  }

  testing::TestLocator locator_;
  AllocatorsFactory* factory_ = nullptr;
};

bool AllZero(const void* p, std::size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i]) return false;
  return true;
}

TEST_F(AllocatorsFactoryTest, FlagOneGivesZeroFilledBlocks) {
  // Dirty the heap's memory first so that zeroes cannot be luck.
  for (std::uint32_t flags : {0u, 1u, 2u, 3u}) {
    InterfacePtr<IAllocator> allocator = Make(flags);
    void* dirty = allocator->Alloc(4096);
    std::memset(dirty, 0xAB, 4096);
    allocator->Free(dirty);
    void* block = allocator->Alloc(4096);
    ASSERT_NE(block, nullptr);
    // Bit 0 decides: flags 1 and 3 must give zeroes, while for 0 and 2 the contents are left
    // unchecked.
    if (flags & 1) {
      EXPECT_TRUE(AllZero(block, 4096)) << flags;
    }
    allocator->Free(block);
  }
}

TEST_F(AllocatorsFactoryTest, ReallocAllocatesResizesAndFrees) {
  InterfacePtr<IAllocator> allocator = Make(0);
  auto* p = static_cast<char*>(allocator->Realloc(nullptr, 16));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "0123456789abcdef", 16);
  // Growing from 16 bytes to 1 MiB may move the block, so `p` is replaced and the old contents are
  // compared at the new address.
  p = static_cast<char*>(allocator->Realloc(p, 1 << 20));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, "0123456789abcdef", 16), 0);
  // Size zero frees the block and answers null, so no Free follows.
  EXPECT_EQ(allocator->Realloc(p, 0), nullptr);
}

TEST_F(AllocatorsFactoryTest, LastReleaseFreesOutstandingBlocks) {
  // Under the address sanitizer a leak here fails the run.
  InterfacePtr<IAllocator> allocator;
  ASSERT_EQ(factory_->CreateAllocator(allocator.Out()), results::kOk);
  for (int i = 0; i < 100; ++i) ASSERT_NE(allocator->Alloc(1000), nullptr);
  const auto before = LiveObjects::Count();
  allocator.reset();
  // Counted after the 100 allocations, so the drop of exactly one is the allocator object itself.
  EXPECT_EQ(LiveObjects::Count(), before - 1);
}

TEST_F(AllocatorsFactoryTest, AllocatorAnswersItsInterface) {
  InterfacePtr<IAllocator> allocator = Make(0);
  void* out = nullptr;
  EXPECT_EQ(allocator->QueryInterface(IAllocator::kIid, &out), results::kOk);
  EXPECT_EQ(out, allocator.get());
  // Gives back the reference QueryInterface added; the smart pointer still holds its own.
  allocator->Release();
  EXPECT_EQ(allocator->QueryInterface(0x1234, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace zun::services
