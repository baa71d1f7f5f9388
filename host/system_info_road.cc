// The system information components through the module: the working set of
// this process, a thread scenario entered and rolled back on a thread of its
// own, the machine's identifier, and the local principals and profiles
// counted by their iterators.
#include <sched.h>

#include <thread>

#include "host/steps.h"
#include "zun/system_info/hardware_info.h"
#include "zun/system_info/memory_monitor.h"
#include "zun/system_info/performance_manager.h"
#include "zun/system_info/principals.h"

namespace zunhost {
namespace {

// Without CAP_SYS_NICE or an RLIMIT_NICE of 20 a thread may not leave
// SCHED_IDLE: the rollback then answers access denied.
constexpr zun::result_t kAccessDenied = 0x80000045;

void WorkingSetSteps(const Module& module, zun::IServiceLocator* root, Steps& steps) {
  auto* monitor = Create<zun::IMemoryMonitor>(module, root, steps, zun::class_ids::kMemoryMonitor,
                                              "create the memory monitor");
  if (!monitor) return;
  std::uint64_t size = 0;
  // The size is judged only after a successful read; otherwise the initial 0 would add a second
  // failure for the same cause.
  if (steps.Check("read the working-set size", monitor->GetWorkingSetSize(&size)))
    steps.Check("the working set is not empty", size > 0 ? zun::results::kOk
                                                         : zun::results::kUnexpected);
  monitor->Release();
}

// Runs on a thread of its own, so that the self test's thread keeps its
// priority whatever the rollback answers.
void ScenarioSteps(zun::IThreadPerformanceControl* control, Steps& steps) {
  zun::IPerformanceScenario* scenario = nullptr;
  if (!steps.Check("enter a thread scenario", control->EnterThreadScenario(0, &scenario))) return;
  // Id 0 means the calling thread, so this check has to run on the thread that entered the
  // scenario.
  steps.Check("the thread runs at idle CPU priority",
              sched_getscheduler(0) == SCHED_IDLE ? zun::results::kOk : zun::results::kUnexpected);
  const zun::result_t r = scenario->Rollback();
  // Two outcomes pass. With 0x80000045 the step expects exactly that code, and the priority isn't
  // tested again because the thread stays idle. Any other result goes to the branch below, where
  // only kOk passes and the thread must have left SCHED_IDLE.
  if (r == kAccessDenied) {
    std::printf("       (this process may not leave idle CPU priority)\n");
    steps.Check("roll the scenario back", r, kAccessDenied);
  } else {
    steps.Check("roll the scenario back", r);
    steps.Check("the thread runs at its own CPU priority again",
                sched_getscheduler(0) != SCHED_IDLE ? zun::results::kOk
                                                    : zun::results::kUnexpected);
  }
  scenario->Release();
}

void PerformanceSteps(const Module& module, zun::IServiceLocator* root, Steps& steps) {
  auto* manager = Create<zun::IPerformanceManager>(
      module, root, steps, zun::class_ids::kPerformanceManager, "create the performance manager");
  if (!manager) return;
  void* raw = nullptr;
  // Thread control is a second interface of the manager and comes with its own reference, released
  // separately below.
  if (steps.Check("ask it for thread control",
                  manager->QueryInterface(zun::IThreadPerformanceControl::kIid, &raw))) {
    auto* control = static_cast<zun::IThreadPerformanceControl*>(raw);
    steps.Check("request restrictions", manager->EnableRestrictions());
    // Joined at once: the lambda captures `control` and `steps` by reference, and Steps has no
    // lock, so the two threads must not use it at the same time. The thread then ends, taking
    // along any idle priority it could not leave.
    std::thread([&] { ScenarioSteps(control, steps); }).join();
    steps.Check("withdraw the request", manager->DisableRestrictions());
    control->Release();
  }
  manager->Release();
}

void MachineSidSteps(const Module& module, zun::IServiceLocator* root, Steps& steps) {
  auto* info = Create<zun::IHardwareInfo>(module, root, steps, zun::class_ids::kHardwareInfo,
                                          "create hardware information");
  if (!info) return;
  zun::string_t sid;
  // The prefix is nine characters long, the same as the substr length. A shorter identifier such
  // as "S-1-5-18" simply compares unequal and gives kUnexpected.
  if (steps.Check("read the machine identifier", info->GetMachineSid(&sid)))
    steps.Check("it is a machine's identifier",
                sid.view().substr(0, 9) == "S-1-5-21-" ? zun::results::kOk
                                                      : zun::results::kUnexpected);
  info->Release();
}

// Walks `iterator` to its end, making every principal; answers the count or
// -1 after a failure.
int Count(zun::IPrincipalIterator* iterator) {
  // MoveNext comes before the first Current, so the iterator starts in front of its first
  // principal and an empty list answers 0.
  int count = 0;
  for (;;) {
    const zun::result_t r = iterator->MoveNext();
    // The end is reported as kFalse, a code of its own, and is tested apart from the failures.
    if (r == zun::results::kFalse) return count;
    if (zun::Failed(r)) return -1;
    zun::IPrincipal* principal = nullptr;
    if (zun::Failed(iterator->Current(&principal))) return -1;
    zun::wstring_t name;
    const zun::result_t named = principal->GetName(&name);
    // Released before the name is judged, so the early return below doesn't leave a reference
    // behind. A principal with an empty name counts as a failure: if the third one has none, the
    // answer is -1, not 2.
    principal->Release();
    if (zun::Failed(named) || name.empty()) return -1;
    ++count;
  }
}

void CountSteps(zun::IPrincipalIterator* iterator, const char* what, Steps& steps) {
  const int count = Count(iterator);
  // A count of 0 passes; only the -1 of a failed walk does not.
  steps.Check(what, count >= 0 ? zun::results::kOk : zun::results::kUnexpected);
  if (count >= 0) std::printf("       (%d)\n", count);
}

void PrincipalSteps(const Module& module, zun::IServiceLocator* root, Steps& steps) {
  // Users and groups are combined into one mask, so a single iterator walks both.
  if (auto* principals = Create<zun::IPrincipalEnumerator>(
          module, root, steps, zun::class_ids::kPrincipalEnumerator, "create the principals")) {
    zun::IPrincipalIterator* iterator = nullptr;
    if (steps.Check("list the local users and groups",
                    principals->CreateIterator(
                        zun::wstring_t(), zun::principal_sources::kUsers | zun::principal_sources::kGroups,
                        &iterator))) {
      CountSteps(iterator, "count the local principals", steps);
      iterator->Release();
    }
    principals->Release();
  }
  // The profile enumerator is created directly as an iterator, so there is no CreateIterator step
  // and the object itself goes to CountSteps.
  if (auto* profiles = Create<zun::IPrincipalIterator>(
          module, root, steps, zun::class_ids::kProfileEnumerator, "create the profile enumerator")) {
    CountSteps(profiles, "count the profiles", steps);
    profiles->Release();
  }
}

}  // namespace

// Each group creates and releases its own objects and returns nothing, so a failure in one is
// recorded in `steps` and the next still runs.
void SystemInfoRoad(const Module& module, zun::IServiceLocator* root, Steps& steps) {
  WorkingSetSteps(module, root, steps);
  PerformanceSteps(module, root, steps);
  MachineSidSteps(module, root, steps);
  PrincipalSteps(module, root, steps);
}

}  // namespace zunhost
