// Rollbacks from other threads and drains racing entries.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/thread/thread_id.h"
#include "system_info/performance_manager/performance_manager.h"
#include "system_info/performance_manager/tests/priority_probe.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::system_info {
namespace {

InterfacePtr<PerformanceManager> MakeManager(zun::testing::TestLocator& locator) {
  PerformanceManager* raw = nullptr;
  EXPECT_EQ(CreateObject(&locator, &raw), results::kOk);
  return InterfacePtr<PerformanceManager>::Adopt(raw);
}

TEST(PerformanceManagerThreadsTest, ARollbackFromAnotherThreadRestoresBothPriorities) {
  if (!testing::MayLeaveIdlePriority())
    GTEST_SKIP() << "this process may not leave SCHED_IDLE (no CAP_SYS_NICE, RLIMIT_NICE < 20)";
  zun::testing::TestLocator locator;
  auto manager = MakeManager(locator);
  manager->EnableRestrictions();
  std::atomic<IPerformanceScenario*> scenario{nullptr};
  std::atomic<bool> rolled_back{false};
  std::uint32_t tid = 0;
  std::string policy_before, policy_during, policy_after, io_during, io_after;
  std::thread restricted([&] {
    tid = platform::GetCurrentThreadId();
    policy_before = testing::SchedulingPolicy(tid);
    IPerformanceScenario* entered = nullptr;
    ASSERT_EQ(manager->EnterThreadScenario(0, &entered), results::kOk);
    policy_during = testing::SchedulingPolicy(tid);
    io_during = testing::IoClass(tid);
    scenario = entered;
    while (!rolled_back.load()) std::this_thread::yield();
    policy_after = testing::SchedulingPolicy(tid);
    io_after = testing::IoClass(tid);
  });
  while (!scenario.load()) std::this_thread::yield();
  EXPECT_EQ(scenario.load()->Rollback(), results::kOk);
  rolled_back = true;
  restricted.join();
  EXPECT_EQ(policy_during, "SCHED_IDLE");
  EXPECT_EQ(io_during, "idle");
  EXPECT_EQ(policy_after, policy_before);
  EXPECT_NE(io_after, "idle");
  scenario.load()->Release();
  manager.reset();
  EXPECT_EQ(locator.outstanding(), 0u);
}

TEST(PerformanceManagerThreadsTest, DrainsRaceEntriesAndReleasesSafely) {
  zun::testing::TestLocator locator;
  locator.tracer.set_max_level(0);
  auto manager = MakeManager(locator);
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&] {
      while (!stop.load()) {
        IPerformanceScenario* scenario = nullptr;
        if (manager->EnterThreadScenario(0, &scenario) == results::kOk) {
          if (scenario) {
            scenario->Rollback();
            scenario->Release();
          }
        }
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    manager->EnableRestrictions();
    std::this_thread::yield();
    manager->DisableRestrictions();
  }
  stop = true;
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(manager->registered_count(), 0u);
  EXPECT_EQ(manager->restriction_count(), 0);
  manager.reset();
  EXPECT_EQ(locator.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::system_info
