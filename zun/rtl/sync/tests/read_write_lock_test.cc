/*
 * Checks the lock's counters, result codes and internal-check reports from a single thread, so no
 * acquisition here may block. The tests drive the lock through valid and refused calls and compare
 * its state snapshot after them.
 */
#include <gtest/gtest.h>

#include "check_recorder.h"
#include "platform/thread/thread_id.h"
#include "zun/rtl/sync/read_write_lock.h"

namespace zun {
namespace {

using State = ReadWriteLock::State;

// Gives each test an initialised lock and a recorder whose count starts at zero.
class ReadWriteLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(lock_.Initialise(), results::kOk); }

  ReadWriteLock lock_;
  testing::CheckRecorder checks_;
};

TEST_F(ReadWriteLockTest, ReadersShareAndTheWriterIsAloneAndRecorded) {
  const std::uint32_t self = platform::GetCurrentThreadId();
  ASSERT_EQ(lock_.AcquireShared(), results::kOk);
  // A second shared hold by the same thread succeeds here because no writer is waiting.
  ASSERT_EQ(lock_.AcquireShared(), results::kOk);
  EXPECT_EQ(lock_.state(), (State{2, 0, 0, ReadWriteLock::kNoOwner}));
  EXPECT_EQ(lock_.Release(), results::kOk);
  EXPECT_EQ(lock_.Release(), results::kOk);

  ASSERT_EQ(lock_.AcquireExclusive(), results::kOk);
  EXPECT_EQ(lock_.owner(), self);
  EXPECT_EQ(lock_.state(), (State{-1, 0, 0, self}));
  EXPECT_EQ(lock_.Release(), results::kOk);
  EXPECT_EQ(lock_.state(), (State{0, 0, 0, ReadWriteLock::kNoOwner}));
  EXPECT_EQ(checks_.reports(), 0);
}

TEST_F(ReadWriteLockTest, ScopedGuardsReleaseOnExit) {
  {
    SharedLock first(lock_);
    SharedLock second(lock_);
    EXPECT_EQ(first.result(), results::kOk);
    EXPECT_EQ(lock_.state().active, 2);
  }
  {
    ExclusiveLock writer(lock_);
    EXPECT_EQ(writer.result(), results::kOk);
    EXPECT_EQ(lock_.state().active, -1);
  }
  EXPECT_EQ(lock_.state(), (State{0, 0, 0, ReadWriteLock::kNoOwner}));
}

TEST_F(ReadWriteLockTest, ReleasingALockNobodyHoldsChangesNothing) {
  ReadWriteLock never_initialised;
  EXPECT_EQ(never_initialised.Release(), results::kNotLocked);
  // Counted before the next bad release, which reaches the same check site; a site reports only
  // once per process.
  EXPECT_EQ(checks_.reports(), 1);

  EXPECT_EQ(lock_.Release(), results::kNotLocked);
  EXPECT_EQ(lock_.state(), (State{0, 0, 0, ReadWriteLock::kNoOwner}));

  // One reader, released twice: the second release leaves the lock free, not
  // looking held by a writer.
  ASSERT_EQ(lock_.AcquireShared(), results::kOk);
  EXPECT_EQ(lock_.Release(), results::kOk);
  EXPECT_EQ(lock_.Release(), results::kNotLocked);
  EXPECT_EQ(lock_.state(), (State{0, 0, 0, ReadWriteLock::kNoOwner}));
  // A free lock grants this at once; a leftover count would make the thread wait for ever.
  ASSERT_EQ(lock_.AcquireExclusive(), results::kOk);
  EXPECT_EQ(lock_.Release(), results::kOk);
}

TEST_F(ReadWriteLockTest, AWriterAskingAgainIsRefusedInsteadOfDeadlocking) {
  ASSERT_EQ(lock_.AcquireExclusive(), results::kOk);
  EXPECT_EQ(lock_.AcquireExclusive(), results::kLocked);
  EXPECT_EQ(lock_.AcquireShared(), results::kLocked);
  // The two refusals come from separate check sites, one in each acquire method, hence two
  // reports.
  EXPECT_EQ(checks_.reports(), 2);
  // The refused calls returned before queueing, so both waiting counts are still zero and one
  // release is enough.
  EXPECT_EQ(lock_.state(), (State{-1, 0, 0, platform::GetCurrentThreadId()}));
  EXPECT_EQ(lock_.Release(), results::kOk);
}

TEST_F(ReadWriteLockTest, InitialisingTwiceKeepsTheLockAsItIs) {
  // The reader is held across the second initialisation: had the counters been reset, `active`
  // would read 0 and the release below would fail.
  ASSERT_EQ(lock_.AcquireShared(), results::kOk);
  EXPECT_EQ(lock_.Initialise(), results::kOk);
  EXPECT_EQ(checks_.reports(), 1);
  EXPECT_EQ(lock_.state().active, 1);
  EXPECT_EQ(lock_.Release(), results::kOk);
}

TEST(ReadWriteLock, AnUninitialisedLockRefusesAcquisition) {
  testing::CheckRecorder checks;
  ReadWriteLock lock;
  EXPECT_EQ(lock.AcquireShared(), results::kNotInitialized);
  EXPECT_EQ(lock.AcquireExclusive(), results::kNotInitialized);
  // Read before the guard below, whose acquisition hits the shared check site a second time.
  EXPECT_EQ(checks.reports(), 2);
  {
    SharedLock guard(lock);  // its failed acquisition releases nothing
    EXPECT_EQ(guard.result(), results::kNotInitialized);
  }
  // The state can be read without initialisation, and the refused calls have left no count behind.
  EXPECT_EQ(lock.state(), (State{0, 0, 0, ReadWriteLock::kNoOwner}));
}

TEST(ReadWriteLock, DestroyMakesItUninitialisedAndItCanBeInitialisedAgain) {
  ReadWriteLock lock;
  ASSERT_EQ(lock.Initialise(), results::kOk);
  lock.Destroy();
  // The second call finds no semaphores and returns early, without touching the counters.
  lock.Destroy();
  EXPECT_EQ(lock.Initialise(), results::kOk);
  EXPECT_EQ(lock.AcquireExclusive(), results::kOk);
  EXPECT_EQ(lock.Release(), results::kOk);
}

}  // namespace
}  // namespace zun
