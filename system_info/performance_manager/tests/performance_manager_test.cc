/*
 * Runs the manager against real threads and checks the priorities that the system reports, the
 * trace lines and the results. Threads that enter scenarios are mostly workers which end with the
 * test, because some scenarios leave their thread lowered. The fixture builds a new manager for
 * each test, but the native table and the process priority are shared by the whole process, so
 * tests that touch those put them back.
 */
#include "system_info/performance_manager/performance_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/native_api/native_api.h"
#include "platform/thread/thread_id.h"
#include "platform/thread_priority/thread_priority.h"
#include "system_info/performance_manager/native_io_priority.h"
#include "system_info/performance_manager/performance_manager_getter.h"
#include "system_info/performance_manager/performance_scenario.h"
#include "system_info/performance_manager/tests/priority_probe.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::system_info {
namespace {

using testing::IoClass;
using testing::SchedulingPolicy;

// Holds the only lasting reference to the manager and the locator whose tracer the tests read.
class PerformanceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PerformanceManager* raw = nullptr;
    ASSERT_EQ(CreateObject(&locator_, &raw), results::kOk);
    manager_ = InterfacePtr<PerformanceManager>::Adopt(raw);
  }
  void TearDown() override {
    // The manager must go first, as it still counts as outstanding while the fixture holds it.
    manager_.reset();
    EXPECT_EQ(locator_.outstanding(), 0u);
  }
  // Compares whole lines, so the text needs the "perf" tag and the tab. It searches everything
  // traced since the test began, not just the latest call.
  bool Traced(const std::string& text) const {
    for (const auto& line : locator_.tracer.lines())
      if (line.text == text) return true;
    return false;
  }
  // Runs `body` on a thread of its own, which ends afterwards, so that the
  // test's own thread keeps its priorities.
  template <class Body>
  static void OnWorker(Body body) {
    std::thread(body).join();
  }

  zun::testing::TestLocator locator_;
  InterfacePtr<PerformanceManager> manager_;
};

TEST_F(PerformanceManagerTest, AScenarioRunsAtIdlePrioritiesUntilRolledBack) {
  // Entering idle is open to any thread, but going back to the old policy needs a right this
  // process may lack, and the rollback would then fail.
  if (!testing::MayLeaveIdlePriority())
    GTEST_SKIP() << "this process may not leave SCHED_IDLE (no CAP_SYS_NICE, RLIMIT_NICE < 20)";
  // Without a request the entry would answer kFalse and a null scenario.
  ASSERT_EQ(manager_->EnableRestrictions(), results::kOk);
  OnWorker([&] {
    const std::uint32_t tid = platform::GetCurrentThreadId();
    const std::string policy = SchedulingPolicy(tid);
    const std::string io = IoClass(tid);
    IPerformanceScenario* scenario = nullptr;
    ASSERT_EQ(manager_->EnterThreadScenario(0, &scenario), results::kOk);
    ASSERT_NE(scenario, nullptr);
    EXPECT_EQ(SchedulingPolicy(tid), "SCHED_IDLE");
    EXPECT_EQ(IoClass(tid), "idle");
    EXPECT_EQ(manager_->registered_count(), 1u);
    EXPECT_EQ(scenario->Rollback(), results::kOk);
    EXPECT_EQ(SchedulingPolicy(tid), policy);
    // The IO class is only required to have left idle; it is not compared with the text read
    // before the entry.
    EXPECT_NE(IoClass(tid), "idle");
    EXPECT_EQ(manager_->registered_count(), 0u);
    EXPECT_TRUE(Traced("perf\tPerformance restrictions applied"));
    EXPECT_TRUE(Traced("perf\tPerformance restrictions removed"));
    // A second rollback has nothing to restore.
    EXPECT_EQ(scenario->Rollback(), results::kOk);
    EXPECT_TRUE(Traced("perf\tNo performance restrictions were set"));
    // Drops the reference that the entry handed out; otherwise the scenario would keep the manager
    // alive past TearDown.
    scenario->Release();
    (void)io;
  });
}

TEST_F(PerformanceManagerTest, WithdrawingTheLastRequestRollsEveryScenarioBack) {
  if (!testing::MayLeaveIdlePriority())
    GTEST_SKIP() << "this process may not leave SCHED_IDLE (no CAP_SYS_NICE, RLIMIT_NICE < 20)";
  manager_->EnableRestrictions();
  // Two requests, so the first withdrawal takes the count from 2 to 1 and must not roll anything
  // back.
  manager_->EnableRestrictions();
  EXPECT_TRUE(Traced("perf\tPerformance restrictions enabled: counter=2"));
  OnWorker([&] {
    const std::uint32_t tid = platform::GetCurrentThreadId();
    IPerformanceScenario* first = nullptr;
    IPerformanceScenario* second = nullptr;
    ASSERT_EQ(manager_->EnterThreadScenario(0, &first), results::kOk);
    // The thread is already idle here, so the second scenario saves idle as the priority to
    // restore, while the first one saved the original.
    ASSERT_EQ(manager_->EnterThreadScenario(0, &second), results::kOk);
    manager_->DisableRestrictions();
    EXPECT_TRUE(Traced("perf\tPerformance restrictions enabled: counter=1"));
    EXPECT_EQ(SchedulingPolicy(tid), "SCHED_IDLE") << "one request is left: no drain";
    manager_->DisableRestrictions();
    EXPECT_TRUE(Traced("perf\tPerformance restrictions disabled: counter=0"));
    EXPECT_EQ(manager_->registered_count(), 0u);
    // The drain went oldest first, so the later scenario's saved (idle)
    // priorities were restored last.
    EXPECT_EQ(SchedulingPolicy(tid), "SCHED_IDLE");
    // The withdrawal already restored both and cleared their bits, so these calls find nothing to
    // do and still succeed.
    EXPECT_EQ(first->Rollback(), results::kOk);
    EXPECT_EQ(second->Rollback(), results::kOk);
    first->Release();
    second->Release();
    // Entries now are refused, and the mode stays fixed to threads.
    IPerformanceScenario* none = reinterpret_cast<IPerformanceScenario*>(0x1);
    EXPECT_EQ(manager_->EnterThreadScenario(0, &none), results::kFalse);
    EXPECT_EQ(none, nullptr);
  });
  EXPECT_TRUE(Traced("perf\tRestrictions disabled: don't enter performance scenario"));
}

TEST_F(PerformanceManagerTest, ASurplusWithdrawalIsTracedAndIgnored) {
  // The count is 0 here; were it to drop to -1, the request below would only bring it back to 0.
  EXPECT_EQ(manager_->DisableRestrictions(), results::kOk);
  EXPECT_EQ(manager_->restriction_count(), 0);
  EXPECT_TRUE(Traced("perf\tPerformance restrictions are not enabled: disabling ignored"));
  manager_->EnableRestrictions();
  EXPECT_EQ(manager_->restriction_count(), 1);
}

// Needs no check for the right to leave idle, since the thread is never raised again.
TEST_F(PerformanceManagerTest, AReleasedScenarioLeavesTheListAndItsThreadLowered) {
  manager_->EnableRestrictions();
  OnWorker([&] {
    const std::uint32_t tid = platform::GetCurrentThreadId();
    IPerformanceScenario* scenario = nullptr;
    ASSERT_EQ(manager_->EnterThreadScenario(0, &scenario), results::kOk);
    // This is the last reference, as the list holds none, so the destructor runs and unlinks the
    // scenario.
    scenario->Release();
    EXPECT_EQ(manager_->registered_count(), 0u);
    // Takes the count to 0 with an empty list, so no rollback reaches the thread.
    manager_->DisableRestrictions();
    EXPECT_EQ(SchedulingPolicy(tid), "SCHED_IDLE");
  });
}

TEST_F(PerformanceManagerTest, TheFirstSideUsedFixesTheMode) {
  // Threads first: an entry without requests still fixes the mode.
  IPerformanceScenario* scenario = nullptr;
  // No request was made, so the answer is kFalse, yet the mode is now Thread.
  EXPECT_EQ(manager_->EnterThreadScenario(0, &scenario), results::kFalse);
  EXPECT_EQ(manager_->SetProcessIoPriority(io_priority::kNormal), results::kInvalidState);
  EXPECT_TRUE(Traced(
      "performance_manager_impl:519((detail::control_units::Unknown == mode) || "
      "(detail::control_units::Process == mode)),(bool) failed: result = 0"));
  std::uint32_t priority = 0xFFFFFFFF;
  // Reading is still allowed on a manager whose mode is settled to threads.
  EXPECT_EQ(manager_->GetProcessIoPriority(&priority), results::kOk);
  EXPECT_LE(priority, 4u);

  // The process first.
  PerformanceManager* raw = nullptr;
  // The mode belongs to one object and cannot be changed back, so the opposite order needs a
  // second manager.
  ASSERT_EQ(CreateObject(&locator_, &raw), results::kOk);
  auto process_side = InterfacePtr<PerformanceManager>::Adopt(raw);
  ASSERT_EQ(process_side->GetProcessIoPriority(&priority), results::kOk);
  // Writes back the value just read, which settles the mode without changing the process.
  ASSERT_EQ(process_side->SetProcessIoPriority(priority), results::kOk);
  // With a request in place, only the mode can be the reason for the refusal below.
  process_side->EnableRestrictions();
  IPerformanceScenario* untouched = reinterpret_cast<IPerformanceScenario*>(0x1);
  EXPECT_EQ(process_side->EnterThreadScenario(0, &untouched), results::kInvalidState);
  // Unlike an entry without requests, a refusal by the mode leaves the caller's pointer as it was.
  EXPECT_EQ(untouched, reinterpret_cast<IPerformanceScenario*>(0x1));
  EXPECT_TRUE(Traced(
      "performance_manager_impl:449((detail::control_units::Unknown == mode) || "
      "(detail::control_units::Thread == mode)),(bool) failed: result = 0"));
}

TEST_F(PerformanceManagerTest, TheProcessIoPriorityIsSetOnEveryThreadAndBounded) {
  // Kept so that the process can be returned to its first priority at the end.
  std::uint32_t before = 0;
  ASSERT_EQ(manager_->GetProcessIoPriority(&before), results::kOk);
  std::uint32_t worker_tid = 0;
  // The worker spins until this is set, so it is still alive while its IO class is read.
  std::atomic<bool> go{false};
  std::thread worker([&] {
    worker_tid = platform::GetCurrentThreadId();
    while (!go.load()) std::this_thread::yield();
  });
  while (worker_tid == 0) std::this_thread::yield();
  ASSERT_EQ(manager_->SetProcessIoPriority(io_priority::kLow), results::kOk);
  std::uint32_t now = 0;
  EXPECT_EQ(manager_->GetProcessIoPriority(&now), results::kOk);
  EXPECT_EQ(now, io_priority::kLow);
  EXPECT_EQ(IoClass(worker_tid), "best-effort: prio 7");
  EXPECT_EQ(IoClass(platform::GetCurrentThreadId()), "best-effort: prio 7");
  // One above the highest level, 4, so it is refused before the native call is made.
  EXPECT_EQ(manager_->SetProcessIoPriority(5), results::kInvalidArgument);
  EXPECT_EQ(IoClass(worker_tid), "best-effort: prio 7") << "nothing changed";
  // The priority belongs to the whole process and would otherwise carry over into later tests.
  EXPECT_EQ(manager_->SetProcessIoPriority(before), results::kOk);
  go = true;
  worker.join();
}

TEST_F(PerformanceManagerTest, AScenarioOfAThreadThatEndedRestoresNothing) {
  manager_->EnableRestrictions();
  IPerformanceScenario* scenario = nullptr;
  // The scenario outlives this worker, which has been joined by the time OnWorker returns.
  OnWorker([&] { ASSERT_EQ(manager_->EnterThreadScenario(0, &scenario), results::kOk); });
  ASSERT_NE(scenario, nullptr);
  // The thread is gone: nothing is changed, and the failure stays for a
  // later attempt.
  EXPECT_EQ(scenario->Rollback(), results::kInvalidArgument);
  // Results are traced as signed decimals: 0x80000046 reads as -2147483578.
  EXPECT_TRUE(Traced("perf\tCannot restore thread CPU priority(-2147483578)"));
  // Bits are cleared only by a successful restore. The cast reaches applied(), which the interface
  // does not offer.
  EXPECT_NE(static_cast<PerformanceScenario*>(scenario)->applied(), 0u);
  scenario->Release();
}

TEST_F(PerformanceManagerTest, WithoutTheNativeCallsNothingChanges) {
  // An earlier test may have loaded the table; with the flag still set, no lookup would run and
  // the hidden name would go unnoticed.
  ForgetNativeApi();
  platform::SetNativeFunctionHidden("ZwSetInformationProcess", true);
  std::uint32_t priority = 7;
  // Reading does not use the hidden function, yet it fails too, because the table counts as loaded
  // only with all five.
  EXPECT_EQ(manager_->GetProcessIoPriority(&priority), results::kPlatformUnspecified);
  // The caller's value survives the failure.
  EXPECT_EQ(priority, 7u);
  EXPECT_TRUE(Traced("perf\tFailed to get api for process IO priority control"));
  EXPECT_TRUE(Traced("perf\tFailed to get native api"));
  manager_->EnableRestrictions();
  OnWorker([&] {
    const std::uint32_t tid = platform::GetCurrentThreadId();
    const std::string policy = SchedulingPolicy(tid);
    IPerformanceScenario* scenario = nullptr;
    // The thread handle and the CPU priority are obtained first; the entry fails at reading the IO
    // priority, before anything is lowered.
    EXPECT_EQ(manager_->EnterThreadScenario(0, &scenario), results::kPlatformUnspecified);
    EXPECT_EQ(scenario, nullptr);
    EXPECT_EQ(SchedulingPolicy(tid), policy);
  });
  // This is 0x80010100, the result for native calls that cannot be had, as a signed number.
  EXPECT_TRUE(Traced("perf\tCannot get current thread IO priority(-2147417856)"));
  // The calls are looked up again at the next use.
  platform::SetNativeFunctionHidden("ZwSetInformationProcess", false);
  EXPECT_EQ(manager_->GetProcessIoPriority(&priority), results::kOk);
}

TEST(NativeIoPriorityTest, StatusesMapToResults) {
  zun::testing::TestTracer tracer;
  ASSERT_TRUE(LoadNativeApi(&tracer));
  // Opened with the query right alone, so that setting a priority through it is denied.
  platform::ThreadHandle self = platform::OpenThread(platform::kThreadQueryInformation, false,
                                                     platform::GetCurrentThreadId());
  ASSERT_NE(self, nullptr);
  // A handle without the set right: access denied.
  EXPECT_EQ(SetThreadIoPriority(&tracer, self, 2), results::kAccessDenied);
  EXPECT_EQ(tracer.last(), "perf\tFailed to set thread IO priority: c0000022");
  // A null handle is passed on to the native call, whose status maps to a different result than a
  // lacking right.
  EXPECT_EQ(SetThreadIoPriority(&tracer, nullptr, 2), results::kInvalidHandle);
  platform::CloseThreadHandle(self);
}

TEST(PerformanceManagerFactoryTest, ServesItsClassAndInterfaces) {
  IObjectFactory* factory = nullptr;
  // The locator may be null because the getter does not use it; only CreateInstance below needs
  // one.
  EXPECT_EQ(GetPerformanceManagerFactory(nullptr, 0x87fb2816, &factory), results::kNotImplemented);
  EXPECT_EQ(factory, nullptr);
  ASSERT_EQ(GetPerformanceManagerFactory(nullptr, 0xd8990a41, &factory), results::kOk);
  zun::testing::TestLocator locator;
  void* raw = nullptr;
  ASSERT_EQ(factory->CreateInstance(&locator, 0, &raw), results::kOk);
  auto* manager = static_cast<IPerformanceManager*>(raw);
  // The three ids are requested through the IPerformanceManager pointer, so each must be reachable
  // from the same object.
  for (iid_t iid : {0x6d6d3fd6u, 0xa4543023u, 0x31d36727u}) {
    void* other = nullptr;
    EXPECT_EQ(manager->QueryInterface(iid, &other), results::kOk);
    // Each successful QueryInterface adds a reference; one left over would make the outstanding
    // count below nonzero.
    static_cast<IObject*>(other)->Release();
  }
  void* none = nullptr;
  // Scenarios are separate objects, so the manager does not answer for their interface.
  EXPECT_EQ(manager->QueryInterface(IPerformanceScenario::kIid, &none), results::kNoInterface);
  manager->Release();
  EXPECT_EQ(locator.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::system_info
