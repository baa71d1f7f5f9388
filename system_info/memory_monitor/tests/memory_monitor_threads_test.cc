// The monitor's lock against a timer that runs its task on a thread of its
// own, as the framework's timer does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "system_info/memory_monitor/memory_monitor.h"
#include "system_info/memory_monitor/tests/monitor_fakes.h"

namespace zun::system_info {
namespace {

using testing::MonitorLocator;

// Runs the periodic task back to back on its own thread until cancelled.
class ThreadTimer final : public zun::testing::StackObject<ITimer> {
 public:
  // Destroying a std::thread that is still joinable ends the program, so the worker is joined
  // first.
  ~ThreadTimer() { CancelAndWait(nullptr); }
  result_t Set(ITask*, duration_t) override { return results::kNotImplemented; }
  result_t SetRange(ITask*, duration_t, duration_t) override { return results::kNotImplemented; }
  result_t SetPeriodic(ITask* task, duration_t) override {
    std::lock_guard guard(lock_);
    // The old worker is joined before stop_ is cleared; otherwise it could miss the stop and run
    // on, and assigning to a joinable std::thread would end the program.
    StopWorker();
    stop_ = false;
    worker_ = std::thread([this, task] {
      while (!stop_.load()) {
        task->Run(nullptr);
        runs_.fetch_add(1);
        std::this_thread::yield();
      }
    });
    return results::kOk;
  }
  result_t Cancel(ITask*) override { return results::kOk; }
  result_t CancelAndWait(ITask*) override {
    // Keeps two callers from joining the same thread at once. The worker's loop does not take this
    // lock, so waiting for it here is possible.
    std::lock_guard guard(lock_);
    StopWorker();
    return results::kOk;
  }
  int runs() const { return runs_.load(); }

 private:
  void StopWorker() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
  }

  std::mutex lock_;
  std::atomic<bool> stop_{false};
  std::atomic<int> runs_{0};
  std::thread worker_;
};

TEST(MemoryMonitorThreadsTest, StopWaitsForARunningTick) {
  ThreadTimer timer;
  MonitorLocator locator;
  locator.timer = &timer;
  MemoryMonitor* raw = nullptr;
  ASSERT_EQ(CreateObject(&locator, &raw), results::kOk);
  auto monitor = InterfacePtr<MemoryMonitor>::Adopt(raw);
  for (int round = 0; round < 20; ++round) {
    // Each round starts the monitor anew, so a restart after a stop is covered too.
    ASSERT_EQ(monitor->SetEnabled(true), results::kOk);
    while (timer.runs() == 0) std::this_thread::yield();
    std::thread other([&] {
      MemoryMonitorSettings settings{};
      monitor->GetSettings(&settings);
      // A changed period sends SetSettings down the path that restarts a running timer, in a race
      // with the Stop below.
      settings.samplingPeriod += 1;
      monitor->SetSettings(&settings);
      monitor->TrimWorkingSet();
    });
    // The running tick may need the monitor's lock to finish, so a Stop that held it while waiting
    // would hang here.
    ASSERT_EQ(monitor->SetEnabled(false), results::kOk);
    other.join();
    // With the other thread joined, this leaves the monitor stopped whichever of the two came
    // last.
    monitor->SetEnabled(false);
    const int runs = timer.runs();
    // The worker ticks without pause, so one left running would very likely move the count within
    // 1 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(timer.runs(), runs) << "no tick after Stop returned";
  }
  // Destruction stops a running monitor.
  ASSERT_EQ(monitor->SetEnabled(true), results::kOk);
  // The destructor must wait for the worker, whose task is a member of the object being freed.
  monitor.reset();
  EXPECT_EQ(locator.allocator.live_blocks(), 0);
}

TEST(MemoryMonitorThreadsTest, TwoStopsAtOnceBothReturn) {
  ThreadTimer timer;
  MonitorLocator locator;
  locator.timer = &timer;
  MemoryMonitor* raw = nullptr;
  ASSERT_EQ(CreateObject(&locator, &raw), results::kOk);
  auto monitor = InterfacePtr<MemoryMonitor>::Adopt(raw);
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(monitor->Start(), results::kOk);
    // One call may find the other already stopping; both must still return success, and neither
    // may wait forever.
    std::thread a([&] { EXPECT_EQ(monitor->Stop(), results::kOk); });
    std::thread b([&] { EXPECT_EQ(monitor->Stop(), results::kOk); });
    a.join();
    b.join();
    // Starts as true, so an IsEnabled that wrote nothing would fail the check.
    bool enabled = true;
    monitor->IsEnabled(&enabled);
    EXPECT_FALSE(enabled);
  }
}

}  // namespace
}  // namespace zun::system_info
