/*
 * Checks the sync objects component from one thread, reaching its objects only through
 * GetSyncObjectsFactory and their interfaces. CreateThrough turns a class id into an object, and
 * the two fixtures use it in SetUp to make the factory or the context under test. TearDown drops
 * that object and then checks that neither locator references nor allocator blocks remain, so a
 * leak fails the test that caused it. Output pointers often start non-null, so that a null
 * afterwards shows the call wrote it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/thread/thread_id.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/live_objects.h"
#include "zun/rtl/sync/tests/check_recorder.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/text_conversion.h"
#include "zun/source/system/sync_objects/sync_objects_getter.h"
#include "zun/system/sync_objects.h"

namespace zun::services {
namespace {

constexpr result_t kNotOwner = results::kPlatformUnspecified;  // error 288 has no code of its own

// A mutex name no other process or test uses.
std::u16string UniqueName(std::u16string tag) {
  // The process id separates processes and the counter separates calls, for example 4711-0- and
  // then 4711-1-.
  static std::atomic<int> counter{0};
  const std::string id =
      std::to_string(platform::GetCurrentProcessId()) + "-" + std::to_string(counter++) + "-";
  // Widening char by char is enough because `id` holds only digits and hyphens.
  return u"zun-sync-test-" + std::u16string(id.begin(), id.end()) + tag;
}

// Gets the static factory for the class and has it create one object. The checks here do not stop
// the test, so the result may be null and the fixtures assert it.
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

class SyncObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = CreateThrough<ISyncObjectsFactory>(locator_, class_ids::kSyncObjectsFactory);
    ASSERT_TRUE(factory_);
  }
  void TearDown() override {
    // Must come before the counts, which would otherwise still include the factory.
    factory_.reset();
    EXPECT_EQ(locator_.outstanding(), 0u);
    EXPECT_EQ(locator_.allocator.live_blocks(), 0);
  }
  InterfacePtr<IMutex> Make(const char16_t* name) {
    InterfacePtr<IMutex> mutex;
    EXPECT_EQ(factory_->CreateMutex(name, mutex.Out()), results::kOk);
    return mutex;
  }

  // Declared before factory_, so it is destroyed after the object that uses it.
  testing::TestLocator locator_;
  InterfacePtr<ISyncObjectsFactory> factory_;
};

TEST(SyncObjectsGetter, ServesItsTwoClassesAndNothingElse) {
  testing::TestLocator locator;
  // The ids are written out, so a changed constant in class_ids would not go unnoticed.
  EXPECT_TRUE(CreateThrough<ISyncObjectsFactory>(locator, 0xcfc85774));
  EXPECT_TRUE(CreateThrough<IThreadSharedContext>(locator, 0x4887d3f5));
  IObjectFactory* first = nullptr;
  IObjectFactory* second = nullptr;
  ASSERT_EQ(GetSyncObjectsFactory(0x4887d3f5, &first), results::kOk);
  ASSERT_EQ(GetSyncObjectsFactory(0x4887d3f5, &second), results::kOk);
  EXPECT_EQ(first, second);
  for (clsid_t other : {0u, 0x50346620u, 0xd8f8f033u}) {
    IObjectFactory* factory = first;
    EXPECT_EQ(GetSyncObjectsFactory(other, &factory), results::kNotImplemented) << other;
    EXPECT_EQ(factory, nullptr);
  }
  EXPECT_EQ(locator.outstanding(), 0u);
}

TEST(SyncObjectsGetter, AnUnknownInterfaceIdLeavesNoObjectBehind) {
  testing::TestLocator locator;
  const auto live = LiveObjects::Count();
  for (clsid_t class_id : {0xcfc85774u, 0x4887d3f5u}) {
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetSyncObjectsFactory(class_id, &factory), results::kOk);
    void* out = &locator;
    // Neither class offers IMutex, so nothing may be left alive after the refusal.
    EXPECT_EQ(factory->CreateInstance(&locator, IMutex::kIid, &out), results::kNoInterface);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(LiveObjects::Count(), live);
  EXPECT_EQ(locator.outstanding(), 0u);
  EXPECT_EQ(locator.allocator.live_blocks(), 0);
}

TEST_F(SyncObjectsTest, MutexAnswersItsOwnInterfaceOnly) {
  InterfacePtr<IMutex> mutex = Make(nullptr);
  for (iid_t iid : {0u, 0xd8f8f033u}) {
    void* out = nullptr;
    ASSERT_EQ(mutex->QueryInterface(iid, &out), results::kOk) << iid;
    EXPECT_EQ(out, static_cast<IObject*>(mutex.get()));
    // Gives back the reference QueryInterface added.
    mutex->Release();
  }
  void* out = mutex.get();
  EXPECT_EQ(mutex->QueryInterface(ISyncObjectsFactory::kIid, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
}

TEST_F(SyncObjectsTest, UnsupportedSlotsAnswerNotImplementedAndChangeNothing) {
  InterfacePtr<IMutex> mutex = Make(UniqueName(u"slots").c_str());
  EXPECT_EQ(mutex->Reserved4(), results::kNotImplemented);
  EXPECT_EQ(mutex->Reserved6(), results::kNotImplemented);
  EXPECT_EQ(mutex->Unlock(), kNotOwner);  // neither locked it
  ASSERT_EQ(mutex->Lock(), results::kOk);
  EXPECT_EQ(mutex->Reserved4(), results::kNotImplemented);
  EXPECT_EQ(mutex->Reserved6(), results::kNotImplemented);
  EXPECT_EQ(mutex->Unlock(), results::kOk);
  EXPECT_EQ(mutex->Unlock(), kNotOwner);  // neither unlocked it
}

TEST_F(SyncObjectsTest, BothLockSlotsTakeTheSameRecursiveLock) {
  // Only null or non-null matters here; the name in use comes from `unique`.
  for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"named"}) {
    const std::u16string unique = UniqueName(u"recursive");
    InterfacePtr<IMutex> mutex = Make(name ? unique.c_str() : nullptr);
    ASSERT_EQ(mutex->Lock(), results::kOk);
    ASSERT_EQ(mutex->Lock7(), results::kOk);
    EXPECT_EQ(mutex->Unlock(), results::kOk);
    EXPECT_EQ(mutex->Unlock(), results::kOk);
    // Two locks took two unlocks, so a third finds the mutex unowned.
    EXPECT_EQ(mutex->Unlock(), kNotOwner);
  }
}

// The owner may lock a mutex once more through any object of it, so locking
// through one object and unlocking twice through the other tells whether the
// two share their mutex.
bool Shared(IMutex* a, IMutex* b) {
  EXPECT_EQ(a->Lock(), results::kOk);
  EXPECT_EQ(b->Lock(), results::kOk);
  EXPECT_EQ(a->Unlock(), results::kOk);
  // On one shared mutex the two locks count 2, and this second unlock takes the count from 1 to 0.
  // On separate mutexes the count of `a` is already 0, so it fails.
  const bool shared = a->Unlock() == results::kOk;
  if (!shared) {
    // The lock taken through `b` is still held in this case.
    EXPECT_EQ(b->Unlock(), results::kOk);
  }
  return shared;
}

TEST_F(SyncObjectsTest, ObjectsOfOneNameShareTheirMutex) {
  // The tags cover path separators, characters outside ASCII and one outside the 16-bit range,
  // which takes two UTF-16 units.
  const std::u16string kTags[] = {u"plain", u"with/slashes/..", u"\u00e9t\u00e9 \u4e2d\u6587",
                                  u"\U0001F512 lock"};
  for (const std::u16string& tag : kTags) {
    const std::u16string name = UniqueName(tag);
    InterfacePtr<IMutex> a = Make(name.c_str());
    InterfacePtr<IMutex> b = Make(name.c_str());
    EXPECT_TRUE(Shared(a.get(), b.get())) << Narrow(tag).c_str();
    // One more character must be enough to make it a different mutex.
    InterfacePtr<IMutex> other = Make((name + u"!").c_str());
    EXPECT_FALSE(Shared(a.get(), other.get())) << Narrow(tag).c_str();
  }
  InterfacePtr<IMutex> unnamed = Make(nullptr);
  InterfacePtr<IMutex> empty = Make(u"");
  // Null and empty both mean unnamed, and two unnamed mutexes are separate ones.
  EXPECT_FALSE(Shared(unnamed.get(), empty.get()));
}

TEST_F(SyncObjectsTest, RefusedNamesLeaveNoObject) {
  // 0xD800 is a lead surrogate without its partner, so the name has no valid UTF-8 form.
  const char16_t kUnpaired[] = {u'a', 0xD800, u'b', 0};
  const std::u16string too_long(1024, u'x');  // one byte past the limit in UTF-8
  std::u16string longest = UniqueName(u"");
  // Padded to 1023 ASCII characters, thus 1023 bytes: the longest name accepted, with the unique
  // part kept in front.
  longest.resize(1023, u'x');
  const struct {
    const char16_t* name;
    result_t expected;
  } kCases[] = {{kUnpaired, results::kInvalidPathName},
                {too_long.c_str(), results::kBufferTooSmall}};
  const auto live = LiveObjects::Count();
  for (const auto& c : kCases) {
    // Any non-null value serves, as it is only compared and not dereferenced.
    IMutex* mutex = reinterpret_cast<IMutex*>(this);
    EXPECT_EQ(factory_->CreateMutex(c.name, &mutex), c.expected);
    EXPECT_EQ(mutex, nullptr);
  }
  EXPECT_EQ(LiveObjects::Count(), live);
  EXPECT_TRUE(Make(longest.c_str()));
  EXPECT_EQ(factory_->CreateMutex(nullptr, nullptr), results::kInvalidArgument);
}

TEST_F(SyncObjectsTest, OutOfMemoryIsReportedWithANullMutex) {
  // The failure hits the creation of the mutex object, before Open is reached.
  locator_.allocator.set_fail(true);
  IMutex* mutex = reinterpret_cast<IMutex*>(this);
  EXPECT_EQ(factory_->CreateMutex(nullptr, &mutex), results::kOutOfMemory);
  EXPECT_EQ(mutex, nullptr);
  locator_.allocator.set_fail(false);
}

class ThreadSharedContextTest : public ::testing::Test {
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

// The holder count runs 1, 2, 1, 0. A null pointer makes AcquireSlot create a slot, a pointer to a
// slot makes it add a holder, and only the release that brings the count to 0 nulls the pointer.
TEST_F(ThreadSharedContextTest, SlotLivesUntilItsLastHolderReleasesIt) {
  ISlotHolder* holder = nullptr;
  ASSERT_EQ(context_->AcquireSlot(&holder), results::kOk);
  ASSERT_NE(holder, nullptr);
  ISlotHolder* const first = holder;
  int value = 0;
  ASSERT_EQ(holder->SetValue(&value), results::kOk);

  ASSERT_EQ(context_->AcquireSlot(&holder), results::kOk);
  EXPECT_EQ(holder, first);
  ASSERT_EQ(context_->ReleaseSlot(&holder), results::kOk);
  ASSERT_EQ(holder, first);  // one holder left: slot and value stay
  void* out = nullptr;
  EXPECT_EQ(holder->GetValue(&out), results::kOk);
  EXPECT_EQ(out, &value);
  EXPECT_EQ(locator_.allocator.live_blocks(), 2);  // the context and the slot

  EXPECT_EQ(context_->ReleaseSlot(&holder), results::kOk);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(locator_.allocator.live_blocks(), 1);
}

TEST_F(ThreadSharedContextTest, SlotsAreIndependentAndStartNull) {
  ISlotHolder* a = nullptr;
  ISlotHolder* b = nullptr;
  ASSERT_EQ(context_->AcquireSlot(&a), results::kOk);
  ASSERT_EQ(context_->AcquireSlot(&b), results::kOk);
  // Each call got a null pointer, so each made a slot of its own.
  ASSERT_NE(a, b);
  int value = 0;
  ASSERT_EQ(a->SetValue(&value), results::kOk);
  // Non-null at first, so the null seen below was written by GetValue.
  void* out = &value;
  EXPECT_EQ(b->GetValue(&out), results::kOk);
  EXPECT_EQ(out, nullptr);
  context_->ReleaseSlot(&a);
  context_->ReleaseSlot(&b);
}

TEST_F(ThreadSharedContextTest, OutOfMemoryLeavesThePointerNull) {
  locator_.allocator.set_fail(true);
  ISlotHolder* holder = nullptr;
  EXPECT_EQ(context_->AcquireSlot(&holder), results::kOutOfMemory);
  EXPECT_EQ(holder, nullptr);
  locator_.allocator.set_fail(false);
}

TEST_F(ThreadSharedContextTest, ReleasingNoSlotIsReportedAndRefused) {
  // In place before the call, so it counts the internal check report the refusal makes.
  testing::CheckRecorder checks;
  ISlotHolder* holder = nullptr;
  EXPECT_EQ(context_->ReleaseSlot(&holder), results::kInvalidArgument);
  EXPECT_EQ(checks.reports(), 1);
}

}  // namespace
}  // namespace zun::services
