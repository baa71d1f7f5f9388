#include "zun/rtl/sync/lock_traits.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/thread/thread_id.h"
#include "zun/rtl/sync/tests/check_recorder.h"

namespace zun {
namespace {

constexpr const char* kFile = "include/zun/system/sync/../sync/lock_traits";

// Runs `f`, which must throw CheckResultFailedException, and checks the
// code and the source position it names.
template <class F>
void ExpectCheckFailure(F&& f, result_t code, int line) {
  try {
    f();
    ADD_FAILURE() << "no exception";
  } catch (const CheckResultFailedException& e) {
    EXPECT_EQ(e.result(), code);
    EXPECT_EQ(std::string(e.file()), kFile);
    EXPECT_EQ(e.line(), line);
  }
}

TEST(LockTraitsTest, AFailedLockThrowsFromLine58) {
  testing::CheckRecorder checks;  // the uninitialised lock reports itself
  ReadWriteLock never_initialised;
  ExpectCheckFailure([&] { CheckedLock<SharedMode>(never_initialised); }, results::kNotInitialized,
                     58);
  ExpectCheckFailure([&] { CheckedExclusiveLock hold(never_initialised); },
                     results::kNotInitialized, 58);
}

TEST(LockTraitsTest, AFailedUnlockThrowsFromLine63) {
  testing::CheckRecorder checks;
  ReadWriteLock lock;
  ASSERT_EQ(lock.Initialise(), results::kOk);
  ExpectCheckFailure([&] { CheckedUnlock(lock); }, results::kNotLocked, 63);
  EXPECT_EQ(lock.state(), (ReadWriteLock::State{0, 0, 0, ReadWriteLock::kNoOwner}));

  // A section the thread does not hold: "not owner" has no code of its own.
  platform::CriticalSection section;
  ExpectCheckFailure([&] { CheckedUnlock(section); }, results::kPlatformUnspecified, 63);
}

TEST(LockTraitsTest, GuardsHoldForTheirScope) {
  ReadWriteLock lock;
  ASSERT_EQ(lock.Initialise(), results::kOk);
  {
    CheckedExclusiveLock hold(lock);
    EXPECT_EQ(lock.state().active, -1);
    EXPECT_EQ(lock.owner(), platform::GetCurrentThreadId());
  }
  {
    CheckedSharedLock first(lock);
    CheckedSharedLock second(lock);
    EXPECT_EQ(lock.state().active, 2);
    first.Unlock();
    EXPECT_EQ(lock.state().active, 1);
  }
  EXPECT_EQ(lock.state(), (ReadWriteLock::State{0, 0, 0, ReadWriteLock::kNoOwner}));

  platform::CriticalSection section;
  {
    CheckedSectionLock hold(section);
    EXPECT_TRUE(section.HeldByCurrentThread());
  }
  EXPECT_FALSE(section.HeldByCurrentThread());
}

// A destructor cannot throw: the failure at the end of the scope is reported.
TEST(LockTraitsTest, AFailedUnlockAtScopeEndIsReported) {
  testing::CheckRecorder checks;
  platform::CriticalSection section;
  {
    CheckedSectionLock hold(section);
    ASSERT_TRUE(section.Leave());  // taken away behind the guard's back
  }
  EXPECT_EQ(checks.reports(), 1);
  EXPECT_FALSE(section.HeldByCurrentThread());
}

}  // namespace
}  // namespace zun
