/*
 * Checks semaphores, events, the null-object wait and critical sections mostly from a single
 * thread, so each outcome follows from the calls before it. Zero time-outs probe the state without
 * blocking, while kShort goes through a real timed wait. Helper threads appear only in the
 * critical section tests, where ownership must be seen from outside, and are joined before their
 * results are read.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <thread>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/sync/critical_section.h"
#include "platform/sync/event.h"
#include "platform/sync/semaphore.h"
#include "platform/sync/waitable.h"
#include "platform/thread/timer_slack.h"
#include "platform/time/tick_count.h"

namespace zun::platform {
namespace {

constexpr std::uint32_t kShort = 10;  // ms: long enough to time out, short for the suite

TEST(Semaphore, RejectsInvalidCounts) {
  // 0/0 breaks the positive maximum, -1/5 the lower limit of the initial count and 6/5 its upper
  // limit; 0/-3 has a negative maximum.
  const struct { std::int32_t initial, maximum; } kBad[] = {{0, 0}, {-1, 5}, {6, 5}, {0, -3}};
  for (const auto& c : kBad) {
    // Cleared so that the code checked below must come from this Create and not from the previous
    // pair.
    SetLastError(0);
    EXPECT_EQ(Semaphore::Create(c.initial, c.maximum), nullptr) << c.initial << "/" << c.maximum;
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  }
}

TEST(Semaphore, WaitTakesOneCountAndTimesOutAtZero) {
  auto semaphore = Semaphore::Create(2, 5);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(semaphore->Wait(0), WaitOutcome::kSignaled);
  EXPECT_EQ(semaphore->Wait(kShort), WaitOutcome::kSignaled);
  EXPECT_EQ(semaphore->Wait(0), WaitOutcome::kTimeout);
  EXPECT_EQ(semaphore->Wait(kShort), WaitOutcome::kTimeout);
}

TEST(Semaphore, ReleasePastTheMaximumFailsAndKeepsTheCount) {
  auto semaphore = Semaphore::Create(1, 3);
  ASSERT_NE(semaphore, nullptr);
  std::int32_t previous = -1;
  // With 1 of 3 held there is room for 2, so a release of 3 is refused whole. previous keeps its
  // -1 because it is written only after that check.
  EXPECT_FALSE(semaphore->Release(3, &previous));
  EXPECT_EQ(GetLastError(), kErrorTooManyPosts);
  EXPECT_EQ(previous, -1);
  ASSERT_TRUE(semaphore->Release(2, &previous));
  EXPECT_EQ(previous, 1);
  EXPECT_FALSE(semaphore->Release(1));
  EXPECT_EQ(GetLastError(), kErrorTooManyPosts);
  // The 1 initial count and the 2 released are all there is: neither refused call added any.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(semaphore->Wait(0), WaitOutcome::kSignaled);
  EXPECT_EQ(semaphore->Wait(0), WaitOutcome::kTimeout);
}

TEST(Semaphore, ReleaseAtTheLargestMaximumDoesNotOverflow) {
  const std::int32_t max = std::numeric_limits<std::int32_t>::max();
  auto semaphore = Semaphore::Create(max - 1, max);
  ASSERT_NE(semaphore, nullptr);
  // The room left is max - (max - 1) = 1. Adding max to the count instead would leave the int32
  // range before anything could be compared.
  EXPECT_FALSE(semaphore->Release(max));
  EXPECT_EQ(GetLastError(), kErrorTooManyPosts);
  EXPECT_TRUE(semaphore->Release(1));
}

TEST(Semaphore, ReleaseOfNothingIsInvalid) {
  auto semaphore = Semaphore::Create(0, 3);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_FALSE(semaphore->Release(0));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  EXPECT_FALSE(semaphore->Release(-1));
  EXPECT_EQ(semaphore->Wait(0), WaitOutcome::kTimeout);
}

TEST(Event, AutoResetReleasesOneWaitAndClears) {
  auto event = Event::Create(/*manual_reset=*/false, /*initially_set=*/true);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->Wait(0), WaitOutcome::kSignaled);
  EXPECT_EQ(event->Wait(kShort), WaitOutcome::kTimeout);
  event->Set();
  EXPECT_EQ(event->Wait(kInfinite), WaitOutcome::kSignaled);
  EXPECT_EQ(event->Wait(0), WaitOutcome::kTimeout);
}

TEST(Event, ManualResetStaysSetUntilReset) {
  auto event = Event::Create(/*manual_reset=*/true, /*initially_set=*/false);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->Wait(kShort), WaitOutcome::kTimeout);
  event->Set();
  EXPECT_EQ(event->Wait(0), WaitOutcome::kSignaled);
  EXPECT_EQ(event->Wait(0), WaitOutcome::kSignaled);
  event->Reset();
  EXPECT_EQ(event->Wait(0), WaitOutcome::kTimeout);
}

TEST(Event, WaitUntilNeverEndsBeforeItsDeadlineAndTakesASetAtOnce) {
  auto event = Event::Create(/*manual_reset=*/false, /*initially_set=*/false);
  ASSERT_NE(event, nullptr);
  ASSERT_TRUE(SetCurrentThreadTimerSlack(1));
  // The deadlines run from one already reached, through 1 and 300 microseconds, to 2 ms. The two
  // in the middle could not be expressed as a time-out in whole milliseconds.
  for (const std::uint64_t wait_ns : {0ull, 1000ull, 300000ull, 2000000ull}) {
    const std::uint64_t deadline = MonotonicNanoseconds() + wait_ns;
    EXPECT_EQ(event->WaitUntil(deadline), WaitOutcome::kTimeout) << wait_ns;
    EXPECT_GE(MonotonicNanoseconds(), deadline) << wait_ns;
  }
  event->Set();
  // The deadline 60 s ahead is only a bound: the event is already set, so the wait returns without
  // sleeping.
  EXPECT_EQ(event->WaitUntil(MonotonicNanoseconds() + 60000000000ull), WaitOutcome::kSignaled);
  EXPECT_EQ(event->WaitUntil(0), WaitOutcome::kTimeout);  // the set was taken
}

TEST(WaitForSingleObject, NullHandleFailsWithInvalidHandle) {
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WaitOutcome::kFailed);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

TEST(CriticalSection, IsRecursiveAndFreeAfterTheLastLeave) {
  CriticalSection section;
  section.Enter();
  section.Enter();
  EXPECT_TRUE(section.TryEnter());
  EXPECT_TRUE(section.HeldByCurrentThread());

  // Starts true so that the false expected below can only come from the other thread's attempt.
  bool taken_elsewhere = true;
  auto try_elsewhere = [&] {
    // Needs another thread, since TryEnter on the holding thread would succeed by recursion.
    std::thread other([&] {
      taken_elsewhere = section.TryEnter();
      // Left by the thread that took it, because Leave refuses any other, and the section must be
      // free before it is destroyed.
      if (taken_elsewhere) section.Leave();
    });
    other.join();
  };
  // Two Enters and one TryEnter make the depth 3. Two leaves bring it to 1, so other threads are
  // still shut out until the third.
  for (int leaves = 0; leaves < 2; ++leaves) {
    EXPECT_TRUE(section.Leave());
    try_elsewhere();
    EXPECT_FALSE(taken_elsewhere) << "still held after " << leaves + 1 << " leaves";
  }
  EXPECT_TRUE(section.Leave());
  EXPECT_FALSE(section.HeldByCurrentThread());
  try_elsewhere();
  EXPECT_TRUE(taken_elsewhere);
}

TEST(CriticalSection, LeaveByANonHolderChangesNothing) {
  CriticalSection section;
  SetLastError(0);
  EXPECT_FALSE(section.Leave());
  EXPECT_EQ(GetLastError(), kErrorNotOwner);

  section.Enter();
  bool left_elsewhere = true;
  std::uint32_t error_elsewhere = 0;
  std::thread other([&] {
    left_elsewhere = section.Leave();
    error_elsewhere = GetLastError();
  });
  other.join();
  EXPECT_FALSE(left_elsewhere);
  EXPECT_EQ(error_elsewhere, kErrorNotOwner);
  EXPECT_TRUE(section.HeldByCurrentThread());
  // Succeeds because the refused Leave did not touch the depth, which is still 1.
  EXPECT_TRUE(section.Leave());
}

}  // namespace
}  // namespace zun::platform
