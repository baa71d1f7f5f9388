/*
 * Pins down how PodVector grows, fails, copies and releases. CountingAllocator records
 * allocations, live blocks and references, so the tests can assert how often memory was asked for
 * and how much, not just what the vector holds. Inner scopes end the vectors' lives before the
 * counts are checked for a return to zero. The owning variants hold reference-counted stack
 * objects, whose counts show when each release happened.
 */
#include "zun/rtl/pod_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "zun/rtl/sync/tests/check_recorder.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/text/tests/counting_allocator.h"

namespace zun {
namespace {

using testing::CountingAllocator;

// The pointer vectors ask for exactly their elements' bytes, with no header or slack: 4 elements
// are 4 * sizeof(void*).
std::size_t BlockOf(std::size_t elements) { return elements * sizeof(void*); }

TEST(PodVectorTest, GrowthIsExact) {
  CountingAllocator alloc;
  int a[8];
  {
    PodVector<int*> v(&alloc);
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(alloc.allocs(), 0);

    v.reserve(4);
    EXPECT_EQ(v.capacity(), 4u);
    EXPECT_EQ(alloc.last_size(), BlockOf(4));
    for (int i = 0; i < 4; ++i) v.push_back(&a[i]);
    EXPECT_EQ(alloc.allocs(), 1);

    // Full at 4: one more doubles the count.
    v.push_back(&a[4]);
    EXPECT_EQ(v.capacity(), 8u);
    EXPECT_EQ(alloc.last_size(), BlockOf(8));
    // Growing gives back the old block, so one stays live.
    EXPECT_EQ(alloc.live_blocks(), 1u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], &a[i]);

    // Asking for less than there is changes nothing.
    v.reserve(2);
    EXPECT_EQ(v.capacity(), 8u);
    // Still 2: the reserve to 4 and the growth to 8.
    EXPECT_EQ(alloc.allocs(), 2);

    // Count plus n wins over twice the count.
    v.insert(v.begin(), 12, &a[7]);
    // 5 held plus 12 inserted is 17, more than even twice the old capacity of 8.
    EXPECT_EQ(v.capacity(), 17u);
    EXPECT_EQ(v.size(), 17u);
  }
  EXPECT_EQ(alloc.live_blocks(), 0u);
  EXPECT_EQ(alloc.refs(), 0u);
}

TEST(PodVectorTest, AnEmptyVectorGrowsByWhatIsInserted) {
  CountingAllocator alloc;
  int x = 0;
  PodVector<int*> v(&alloc);
  v.insert(v.end(), 3, &x);
  // Doubling a count of zero gives zero, so the 3 inserted elements decide.
  EXPECT_EQ(v.capacity(), 3u);
  EXPECT_EQ(alloc.last_size(), BlockOf(3));
  EXPECT_EQ(v.size(), 3u);
  for (int* p : v) EXPECT_EQ(p, &x);
}

TEST(PodVectorTest, InsertKeepsTheOrderWithAndWithoutGrowth) {
  PodVector<int> v;  // the process heap
  for (int i : {1, 2, 5}) v.push_back(i);
  ASSERT_EQ(v.capacity(), 4u);    // 1, 2, 4
  v.insert(v.begin() + 2, 1, 3);  // fits
  EXPECT_EQ(v.capacity(), 4u);
  // The vector is now 1, 2, 3, 5 and full, so the gap at index 3 has to be opened while the
  // elements change blocks.
  v.insert(v.begin() + 3, 2, 4);  // grows to max(8, 6)
  EXPECT_EQ(v.capacity(), 8u);
  const int expected[] = {1, 2, 3, 4, 4, 5};
  ASSERT_EQ(v.size(), 6u);
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], expected[i]) << i;
}

// The inserted value may be an element that the growth moves away.
TEST(PodVectorTest, InsertsACopyOfItsOwnElement) {
  PodVector<int> v;
  v.push_back(7);
  v.push_back(8);
  // A full vector forces the insert below to reallocate; a value read through the reference after
  // the old block is gone would be garbage.
  ASSERT_EQ(v.size(), v.capacity());
  v.insert(v.begin(), 3, v.back());
  const int expected[] = {8, 8, 8, 7, 8};
  ASSERT_EQ(v.size(), 5u);
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], expected[i]) << i;
}

TEST(PodVectorTest, MoreThanTheLimitIsALengthError) {
  CountingAllocator alloc;
  PodVector<void*> v(&alloc);
  v.push_back(nullptr);
  try {
    v.reserve(PodVector<void*>::kMaxSize + 1);
    FAIL() << "no exception";
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "vector::reserve");
  }
  // One element is already held, so the sum is kMaxSize + 1. The limit applies to the resulting
  // size, not to the inserted count alone, and is checked before any allocation.
  EXPECT_THROW(v.insert(v.end(), PodVector<void*>::kMaxSize, nullptr), std::length_error);
  EXPECT_EQ(v.size(), 1u);
  EXPECT_EQ(v.capacity(), 1u);
  EXPECT_EQ(alloc.allocs(), 1);
}

TEST(PodVectorTest, AFailedAllocationLeavesTheVectorAsItWas) {
  CountingAllocator alloc;
  PodVector<int> v(&alloc);
  v.push_back(1);
  // The vector is full at 1, so the next push_back must allocate and meets this failure.
  alloc.set_fail(true);
  try {
    v.push_back(2);
    FAIL() << "no exception";
  } catch (const std::bad_alloc& e) {
    EXPECT_STREQ(e.what(), "bad allocation");
  }
  EXPECT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], 1);
}

TEST(PodVectorTest, ACopySharesTheAllocatorAndFitsExactly) {
  CountingAllocator alloc;
  {
    PodVector<int> v(&alloc);
    // Capacity 10 against 3 elements lets the copy show that it is sized by the count.
    v.reserve(10);
    for (int i : {1, 2, 3}) v.push_back(i);
    EXPECT_EQ(alloc.refs(), 1u);

    PodVector<int> copy(v);
    EXPECT_EQ(copy.allocator(), &alloc);
    EXPECT_EQ(alloc.refs(), 2u);
    EXPECT_EQ(copy.capacity(), 3u);
    EXPECT_EQ(alloc.last_size(), 3 * sizeof(int));
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy[2], 3);
    EXPECT_NE(copy.data(), v.data());

    PodVector<int> moved(std::move(copy));
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(moved.size(), 3u);
    // The move hands over the source's reference instead of adding one.
    EXPECT_EQ(alloc.refs(), 2u);

    PodVector<int> empty(&alloc);
    PodVector<int> empty_copy(empty);
    EXPECT_EQ(empty_copy.capacity(), 0u);
    // One each for v, moved, empty and empty_copy; the moved-from copy holds none.
    EXPECT_EQ(alloc.refs(), 4u);
    // The blocks of v and moved; an empty vector owns none.
    EXPECT_EQ(alloc.live_blocks(), 2u);
  }
  EXPECT_EQ(alloc.refs(), 0u);
  EXPECT_EQ(alloc.live_blocks(), 0u);
}

TEST(PodVectorTest, EraseMovesLaterRecordsDownAndRefusesTheEnd) {
  struct Pair {
    std::uint32_t key;
    void* value;
  };
  int x = 0;
  PodVector<Pair> v;
  for (std::uint32_t k : {1u, 2u, 3u}) v.push_back({k, &x});
  Pair* next = v.erase(v.begin());
  EXPECT_EQ(next, v.begin());
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].key, 2u);
  EXPECT_EQ(v[1].key, 3u);

  testing::CheckRecorder checks;
  // Erasing at the end is reported once and changes nothing; the recorder must already exist to
  // count it.
  EXPECT_EQ(v.erase(v.end()), v.end());
  EXPECT_EQ(checks.reports(), 1);
  EXPECT_EQ(v.size(), 2u);
}

// Records that hold a reference in their third word.
struct Entry {
  std::uint32_t id;
  std::uint32_t flags;
  IObject* object;
};
using EntryVector = PodVector<Entry, ReleaseMember<&Entry::object>>;
// A copy would duplicate the pointers without adding references, and both vectors would then
// release them.
static_assert(!std::is_copy_constructible_v<EntryVector>);

TEST(PodVectorTest, AnOwningVectorReleasesWhatItHolds) {
  testing::StackObject<IObject> a, b, c;
  // These references are handed to the vector: push_back adds none of its own, so one release
  // brings each count back to 0.
  a.AddRef();
  b.AddRef();
  c.AddRef();
  CountingAllocator alloc;
  {
    EntryVector v(&alloc);
    v.push_back({1, 0, &a});
    v.push_back({2, 0, nullptr});  // null pointers are skipped
    v.push_back({3, 0, &b});
    v.erase(v.begin());
    EXPECT_EQ(a.refs(), 0u);
    v.clear();
    EXPECT_EQ(b.refs(), 0u);
    EXPECT_TRUE(v.empty());
    EXPECT_GT(v.capacity(), 0u);  // the block stays for reuse
    // Left in place so that the destructor, not erase or clear, has to release it.
    v.push_back({4, 0, &c});
  }
  EXPECT_EQ(c.refs(), 0u);
  EXPECT_EQ(alloc.refs(), 0u);
  EXPECT_EQ(alloc.live_blocks(), 0u);
}

TEST(PodVectorTest, AVectorOfInterfacePointersReleasesEach) {
  testing::StackObject<IObject> a;
  // One reference per slot: the same object is stored twice and must be released twice.
  a.AddRef();
  a.AddRef();
  {
    PodVector<IObject*, ReleasePointer> v;
    v.push_back(&a);
    v.push_back(&a);
  }
  EXPECT_EQ(a.refs(), 0u);
}

}  // namespace
}  // namespace zun
