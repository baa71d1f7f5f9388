#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "zun/rtl/spin_lock.h"

namespace zun {
namespace {

TEST(SpinLockThreads, ProtectsACounterUnderContention) {
  SpinLock lock;
  long counter = 0;  // guarded by lock only
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        SpinLockGuard guard(lock);
        ++counter;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 8 * 5000);
}

TEST(SpinLockThreads, AWaiterPastItsSpinningStillGetsTheLock) {
  SpinLock lock;
  lock.Lock();
  std::atomic<bool> waiting{false};
  std::atomic<bool> released{false};
  bool saw_release = false;
  std::thread waiter([&] {
    waiting = true;
    lock.Lock();
    saw_release = released.load();
    lock.Unlock();
  });
  // Hold on until the waiter is trying, then a while longer than its 4000
  // back-to-back attempts take, so that it reaches the sleeping phase.
  while (!waiting) std::this_thread::yield();
  for (int i = 0; i < 20000; ++i) std::this_thread::yield();
  released = true;
  lock.Unlock();
  waiter.join();
  EXPECT_TRUE(saw_release);
}

}  // namespace
}  // namespace zun
