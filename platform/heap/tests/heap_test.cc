#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/heap/private_heap.h"
#include "platform/heap/process_heap.h"

namespace zun::platform {
namespace {

class PrivateHeapTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(heap_, nullptr); }
  void TearDown() override {
    if (heap_) {
      EXPECT_TRUE(HeapDestroy(heap_));
    }
  }

  static bool AllZero(const void* block, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i) {
      if (p[i] != 0) return false;
    }
    return true;
  }

  HeapHandle heap_ = HeapCreate(0, 0, 0);
};

TEST_F(PrivateHeapTest, ZeroFlagZeroFillsNewBlocks) {
  // A freed dirty block of the same size is likely to be handed out again.
  void* dirty = HeapAlloc(heap_, 0, 256);
  ASSERT_NE(dirty, nullptr);
  std::memset(dirty, 0xAB, 256);
  ASSERT_TRUE(HeapFree(heap_, 0, dirty));

  void* block = HeapAlloc(heap_, kHeapZeroMemory, 256);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllZero(block, 256));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
}

TEST_F(PrivateHeapTest, ReAllocKeepsContentsAndZeroFillsOnlyWhatItAdds) {
  auto* block = static_cast<unsigned char*>(HeapAlloc(heap_, 0, 16));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5A, 16);
  auto* grown = static_cast<unsigned char*>(HeapReAlloc(heap_, kHeapZeroMemory, block, 4096));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(grown[i], 0x5A) << i;
  EXPECT_TRUE(AllZero(grown + 16, 4096 - 16));
  EXPECT_EQ(HeapSize(heap_, 0, grown), 4096u);

  auto* shrunk = static_cast<unsigned char*>(HeapReAlloc(heap_, 0, grown, 8));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(shrunk[7], 0x5A);
  EXPECT_EQ(HeapSize(heap_, 0, shrunk), 8u);
  EXPECT_TRUE(HeapFree(heap_, 0, shrunk));
}

TEST_F(PrivateHeapTest, ReAllocOfNullIsRefusedAndToZeroKeepsAValidBlock) {
  SetLastError(0);
  EXPECT_EQ(HeapReAlloc(heap_, 0, nullptr, 32), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);

  void* block = HeapAlloc(heap_, 0, 32);
  ASSERT_NE(block, nullptr);
  void* empty = HeapReAlloc(heap_, 0, block, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(HeapSize(heap_, 0, empty), 0u);
  EXPECT_TRUE(HeapFree(heap_, 0, empty));
}

TEST_F(PrivateHeapTest, FreeOfABlockNotOfThisHeapFailsWithoutHarm) {
  HeapHandle other = HeapCreate(0, 0, 0);
  ASSERT_NE(other, nullptr);
  void* theirs = HeapAlloc(other, 0, 64);
  void* ours = HeapAlloc(heap_, 0, 64);
  void* from_malloc = std::malloc(64);
  ASSERT_NE(theirs, nullptr);
  ASSERT_NE(ours, nullptr);

  for (void* foreign : {theirs, from_malloc}) {
    SetLastError(0);
    EXPECT_FALSE(HeapFree(heap_, 0, foreign));
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    EXPECT_EQ(HeapReAlloc(heap_, 0, foreign, 128), nullptr);
    EXPECT_EQ(HeapSize(heap_, 0, foreign), std::numeric_limits<std::size_t>::max());
  }
  // Both blocks are still alive where they belong.
  EXPECT_EQ(HeapSize(other, 0, theirs), 64u);
  EXPECT_TRUE(HeapFree(heap_, 0, ours));
  EXPECT_FALSE(HeapFree(heap_, 0, ours)) << "a second free of the same block";
  EXPECT_TRUE(HeapFree(heap_, 0, nullptr));

  std::free(from_malloc);
  EXPECT_TRUE(HeapDestroy(other));
}

TEST_F(PrivateHeapTest, MaximumSizeCapsTheLiveBytes) {
  HeapHandle small = HeapCreate(0, 0, 1000);
  ASSERT_NE(small, nullptr);
  void* a = HeapAlloc(small, 0, 600);
  ASSERT_NE(a, nullptr);
  SetLastError(0);
  EXPECT_EQ(HeapAlloc(small, 0, 600), nullptr);
  EXPECT_EQ(GetLastError(), kErrorNotEnoughMemory);
  EXPECT_EQ(HeapReAlloc(small, 0, a, 1001), nullptr);
  EXPECT_EQ(HeapSize(small, 0, a), 600u) << "a failed resize leaves the block";
  EXPECT_TRUE(HeapFree(small, 0, a));
  EXPECT_NE(HeapAlloc(small, 0, 1000), nullptr);
  EXPECT_TRUE(HeapDestroy(small));  // frees the outstanding block
}

// Run under the address sanitizer, this also shows that destroying the heap
// frees every block it still holds: a leaked block would be reported.
TEST(PrivateHeap, DestroyFreesEveryOutstandingBlock) {
  HeapHandle heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  for (int i = 0; i < 1000; ++i) ASSERT_NE(HeapAlloc(heap, 0, 16 + i), nullptr);
  void* moved = HeapReAlloc(heap, 0, HeapAlloc(heap, 0, 8), 100000);
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(HeapDestroy(heap));
}

TEST(PrivateHeap, NullHeapIsAnInvalidHandle) {
  SetLastError(0);
  EXPECT_EQ(HeapAlloc(nullptr, 0, 8), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_FALSE(HeapFree(nullptr, 0, nullptr));
  EXPECT_FALSE(HeapDestroy(nullptr));
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

TEST(PrivateHeap, ConcurrentCallsOnOneHeapAreSafe) {
  HeapHandle heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([heap, t] {
      std::vector<void*> mine;
      for (int i = 0; i < 500; ++i) {
        void* p = HeapAlloc(heap, kHeapZeroMemory, 8 + i % 64);
        ASSERT_NE(p, nullptr);
        static_cast<unsigned char*>(p)[0] = static_cast<unsigned char>(t);
        mine.push_back(p);
      }
      for (std::size_t i = 0; i < mine.size(); i += 2) ASSERT_TRUE(HeapFree(heap, 0, mine[i]));
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(HeapDestroy(heap));
}

TEST(ProcessHeap, BlocksAreMallocCompatible) {
  void* block = ProcessHeapAlloc(0);
  ASSERT_NE(block, nullptr);
  std::free(block);
  ProcessHeapFree(std::malloc(10));
  ProcessHeapFree(nullptr);
}

}  // namespace
}  // namespace zun::platform
