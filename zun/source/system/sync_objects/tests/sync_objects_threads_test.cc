/*
 * Checks mutexes and slots where the calling thread matters: who waits, who may unlock, what an
 * ended thread leaves behind and which value a thread reads from a slot. The fixtures create the
 * factory or the context through the component's getter and, after dropping it, check that no
 * reference or block remains. Helper threads are joined before a test ends, since they use its
 * locals by reference.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread/thread_id.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/sync_objects/sync_objects_getter.h"
#include "zun/system/sync_objects.h"

namespace zun::services {
namespace {

std::u16string UniqueName(const char* tag) {
  // The process id and this counter keep the names of parallel runs and repeated calls apart.
  static std::atomic<int> counter{0};
  const std::string name = "zun-sync-threads-" + std::to_string(platform::GetCurrentProcessId()) +
                           "-" + std::to_string(counter++) + "-" + tag;
  return std::u16string(name.begin(), name.end());
}

template <class I>
InterfacePtr<I> CreateThrough(testing::TestLocator& locator, clsid_t class_id) {
  IObjectFactory* factory = nullptr;
  EXPECT_EQ(GetSyncObjectsFactory(class_id, &factory), results::kOk);
  InterfacePtr<I> object;
  if (factory) {
    EXPECT_EQ(factory->CreateInstance(&locator, I::kIid, object.OutVoid()), results::kOk);
  }
  return object;
}

class MutexThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = CreateThrough<ISyncObjectsFactory>(locator_, class_ids::kSyncObjectsFactory);
    ASSERT_TRUE(factory_);
  }
  void TearDown() override {
    factory_.reset();
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }
  // A null `name` makes an unnamed mutex.
  InterfacePtr<IMutex> Make(const std::u16string* name) {
    InterfacePtr<IMutex> mutex;
    EXPECT_EQ(factory_->CreateMutex(name ? name->c_str() : nullptr, mutex.Out()), results::kOk);
    return mutex;
  }

  testing::TestLocator locator_;
  InterfacePtr<ISyncObjectsFactory> factory_;
};

TEST_F(MutexThreadsTest, LockOnOneObjectOfANameHoldsOffAnotherThreadsLockOnTheOther) {
  const std::u16string name = UniqueName("exclusion");
  InterfacePtr<IMutex> a = Make(&name);
  InterfacePtr<IMutex> b = Make(&name);
  ASSERT_EQ(a->Lock(), results::kOk);
  std::atomic<bool> acquired{false};
  // Waits inside Lock until `a` is unlocked, provided both objects stand for one platform mutex.
  std::thread other([&] {
    EXPECT_EQ(b->Lock(), results::kOk);
    // Set while the lock is held, so a true value means the lock was obtained.
    acquired = true;
    EXPECT_EQ(b->Unlock(), results::kOk);
  });
  // Not a timing assertion: a fault shows as an early `acquired`, a slow
  // machine only makes the check weaker.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired);
  ASSERT_EQ(a->Unlock(), results::kOk);
  other.join();
  EXPECT_TRUE(acquired);
}

TEST_F(MutexThreadsTest, UnnamedMutexesDoNotExcludeEachOther) {
  InterfacePtr<IMutex> a = Make(nullptr);
  InterfacePtr<IMutex> b = Make(nullptr);
  ASSERT_EQ(a->Lock(), results::kOk);
  // If the two shared a mutex, this Lock would wait for `a` while the join waits for this thread,
  // and the test would hang instead of failing.
  std::thread([&] {
    EXPECT_EQ(b->Lock(), results::kOk);
    EXPECT_EQ(b->Unlock(), results::kOk);
  }).join();
  EXPECT_EQ(a->Unlock(), results::kOk);
}

TEST_F(MutexThreadsTest, OnlyTheOwningThreadUnlocks) {
  InterfacePtr<IMutex> mutex = Make(nullptr);
  ASSERT_EQ(mutex->Lock(), results::kOk);
  // Ownership belongs to the thread, not to the object pointer, so the same object refuses here
  // and accepts below.
  std::thread([&] { EXPECT_EQ(mutex->Unlock(), results::kPlatformUnspecified); }).join();
  EXPECT_EQ(mutex->Unlock(), results::kOk);
}

TEST_F(MutexThreadsTest, OwnerThreadEndingWithoutUnlockAbandonsIt) {
  const std::u16string name = UniqueName("abandoned");
  for (const std::u16string* which : {static_cast<const std::u16string*>(nullptr), &name}) {
    SCOPED_TRACE(which ? "named" : "unnamed");
    InterfacePtr<IMutex> mutex = Make(which);
    // The join ensures that the owner has ended before the next Lock.
    std::thread([&] { EXPECT_EQ(mutex->Lock(), results::kOk); }).join();
    // This result still means the lock was taken; it only adds that the last owner ended without
    // unlocking.
    EXPECT_EQ(mutex->Lock(), results::kWaitAbandoned);
    // The waiter owns it now: another thread cannot unlock it, the waiter can.
    std::thread([&] { EXPECT_EQ(mutex->Unlock(), results::kPlatformUnspecified); }).join();
    EXPECT_EQ(mutex->Unlock(), results::kOk);
    // The abandoned state is reported once; the next lock is an ordinary one.
    EXPECT_EQ(mutex->Lock(), results::kOk);
    EXPECT_EQ(mutex->Unlock(), results::kOk);
  }
}

class SlotThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = CreateThrough<IThreadSharedContext>(locator_, class_ids::kThreadSharedContext);
    ASSERT_TRUE(context_);
  }
  void TearDown() override {
    context_.reset();
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }

  testing::TestLocator locator_;
  InterfacePtr<IThreadSharedContext> context_;
};

TEST_F(SlotThreadsTest, ThreadsSharingAHolderPointerShareOneSlotWithValuesOfTheirOwn) {
  constexpr int kThreads = 8;
  ISlotHolder* shared = nullptr;
  // Without this wait a quick thread could release the slot before another acquired it, and the
  // later one would get a fresh slot.
  std::latch acquired(kThreads);
  std::latch values_set(kThreads);
  // One element per thread, so the writes do not meet.
  std::vector<ISlotHolder*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      EXPECT_EQ(context_->AcquireSlot(&shared), results::kOk);
      // Read after our own AcquireSlot, which ordered us after every write
      // to `shared` by the acquires before it.
      ISlotHolder* holder = shared;
      acquired.arrive_and_wait();  // every thread holds the slot now
      seen[i] = holder;
      // Its address differs in each thread, so reading back another thread's value would show.
      int mine = i;
      EXPECT_EQ(holder->SetValue(&mine), results::kOk);
      values_set.arrive_and_wait();  // every thread has written its value
      void* out = nullptr;
      EXPECT_EQ(holder->GetValue(&out), results::kOk);
      EXPECT_EQ(out, &mine);
      // The pointer is nulled by the last of the eight releases.
      EXPECT_EQ(context_->ReleaseSlot(&shared), results::kOk);
    });
  }
  for (std::thread& t : threads) t.join();
  for (ISlotHolder* holder : seen) EXPECT_EQ(holder, seen[0]);
  EXPECT_EQ(shared, nullptr);
  EXPECT_EQ(locator_.allocator.live_blocks(), 1);  // the context alone
}

TEST_F(SlotThreadsTest, AThreadThatNeverSetAValueReadsNull) {
  ISlotHolder* holder = nullptr;
  ASSERT_EQ(context_->AcquireSlot(&holder), results::kOk);
  int value = 0;
  ASSERT_EQ(holder->SetValue(&value), results::kOk);
  // Non-null at first, so the null checked below can only come from GetValue.
  void* theirs = &value;
  std::thread([&] { EXPECT_EQ(holder->GetValue(&theirs), results::kOk); }).join();
  EXPECT_EQ(theirs, nullptr);
  void* mine = nullptr;
  // The other thread's read leaves this thread's value alone.
  EXPECT_EQ(holder->GetValue(&mine), results::kOk);
  EXPECT_EQ(mine, &value);
  EXPECT_EQ(context_->ReleaseSlot(&holder), results::kOk);
}

}  // namespace
}  // namespace zun::services
