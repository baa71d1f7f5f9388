/*
 * Runs the critical section, the semaphore and the event with several threads at once. The tests
 * do not depend on which thread starts first: a count or a set given before a thread waits is kept
 * for it. Infinite waits mean that a lost wake-up shows as a hang rather than a failed check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/sync/critical_section.h"
#include "platform/sync/event.h"
#include "platform/sync/semaphore.h"
#include "platform/thread/thread.h"

namespace zun::platform {
namespace {

TEST(CriticalSectionThreads, ExcludesOtherThreadsAcrossNestedEntries) {
  CriticalSection section;
  long counter = 0;  // guarded by section only
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        CriticalSectionLock outer(section);
        // Entered again by the same thread, which raises the depth to 2. inner is destroyed first,
        // so the mutex is released only when outer goes.
        CriticalSectionLock inner(section);
        ++counter;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Overlapping increments could lose updates and leave the total below 8000.
  EXPECT_EQ(counter, 4 * 2000);
}

TEST(SemaphoreThreads, ReleaseOfNWakesNWaiters) {
  auto semaphore = Semaphore::Create(0, 10);
  ASSERT_NE(semaphore, nullptr);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (semaphore->Wait(kInfinite) == WaitOutcome::kSignaled) ++woken;
    });
  }
  ASSERT_TRUE(semaphore->Release(3));
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(woken, 3);
  EXPECT_EQ(semaphore->Wait(0), WaitOutcome::kTimeout);
}

TEST(EventThreads, AutoResetSetReleasesExactlyOneOfTwoWaiters) {
  auto event = Event::Create(/*manual_reset=*/false, /*initially_set=*/false);
  // Counts finished waiters, so that the test can see one of them finish without knowing which to
  // join.
  auto done = Semaphore::Create(0, 2);
  ASSERT_NE(event, nullptr);
  ASSERT_NE(done, nullptr);
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&] {
      event->Wait(kInfinite);
      done->Release(1);
    });
  }
  event->Set();
  ASSERT_EQ(done->Wait(kInfinite), WaitOutcome::kSignaled);
  // The second waiter stays blocked until the event is set again.
  EXPECT_EQ(done->Wait(10), WaitOutcome::kTimeout);
  // Sent only after the first waiter has finished: two sets before any wait took one would merge
  // into a single flag and leave a waiter blocked.
  event->Set();
  EXPECT_EQ(done->Wait(kInfinite), WaitOutcome::kSignaled);
  for (auto& waiter : waiters) waiter.join();
}

TEST(EventThreads, ManualResetSetReleasesEveryWaiter) {
  auto event = Event::Create(/*manual_reset=*/true, /*initially_set=*/false);
  ASSERT_NE(event, nullptr);
  std::vector<std::unique_ptr<Thread>> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.push_back(
        Thread::Start([&] { return event->Wait(kInfinite) == WaitOutcome::kSignaled ? 1u : 0u; }));
    ASSERT_NE(waiters.back(), nullptr);
  }
  event->Set();
  for (auto& waiter : waiters) {
    ASSERT_TRUE(waiter->Join());
    EXPECT_EQ(waiter->GetExitCode(), 1u);
  }
}

}  // namespace
}  // namespace zun::platform
