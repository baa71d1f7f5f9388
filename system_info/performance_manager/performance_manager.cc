/*
 * Counts requests for restrictions and, while the count is above 0, lets threads enter scenarios
 * that lower their priorities. EnterThreadScenario creates a scenario, applies it and registers
 * it; the withdrawal that takes the count to 0 empties the list and rolls back what was in it.
 * Thread scenarios and setting the process IO priority exclude each other: the first one used
 * settles the mode for the object's lifetime. The list holds plain pointers, so a scenario must
 * unlink itself before it dies.
 */
#include "system_info/performance_manager/performance_manager.h"

#include <algorithm>

#include "platform/check/internal_check.h"
#include "system_info/performance_manager/native_io_priority.h"
#include "system_info/performance_manager/performance_scenario.h"
#include "zun/rtl/check_trace.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::system_info {
namespace {

using detail::control_units;

constexpr std::uint32_t kStateLevel = 100;
constexpr const char* kTag = "perf\t";
constexpr const char* kSourceFile = "performance_manager_impl";
constexpr std::uint32_t kHighestIoPriority = io_priority::kCritical;

}  // namespace

PerformanceManager::~PerformanceManager() {
  std::lock_guard guard(list_lock_);
  // Scenarios hold a reference to their manager, so by now each one has unlinked itself and let
  // go.
  ZUN_INTERNAL_CHECK(scenarios_.empty());
}

bool PerformanceManager::TakeMode(control_units wanted) noexcept {
  control_units mode = control_units::Unknown;
  // On failure the exchange stores the present mode in `mode`, so the second test accepts a
  // repeated request for the same side. The strong form matters: a spurious failure would leave
  // Unknown there and refuse a valid first use.
  return mode_.compare_exchange_strong(mode, wanted, std::memory_order_acq_rel) || mode == wanted;
}

void PerformanceManager::TraceRestrictionsCounter(std::int32_t value) noexcept {
  ZUN_TRACE(tracer(), kStateLevel) << kTag
                                   << (value >= 1 ? "Performance restrictions enabled: counter="
                                                  : "Performance restrictions disabled: counter=")
                                   << value;
}

result_t PerformanceManager::EnableRestrictions() noexcept {
  // fetch_add returns the old count, so 1 is added to trace the new one.
  TraceRestrictionsCounter(counter_.fetch_add(1, std::memory_order_acq_rel) + 1);
  return results::kOk;
}

result_t PerformanceManager::DisableRestrictions() noexcept {
  // Never below 0: a withdrawal without a request has nothing to withdraw.
  std::int32_t value = counter_.load(std::memory_order_acquire);
  // A failed exchange reloads `value`, so the check for 0 runs again on the fresh count. With a
  // count of 1 and two threads withdrawing, one gets to 0 and the other is ignored.
  do {
    if (value <= 0) {
      ZUN_TRACE_NOTICE(tracer()) << kTag
                                 << "Performance restrictions are not enabled: disabling ignored";
      return results::kOk;
    }
  } while (!counter_.compare_exchange_weak(value, value - 1, std::memory_order_acq_rel));
  TraceRestrictionsCounter(value - 1);
  // Only the step from 1 to 0 goes on to the rollbacks; from 2 to 1 the scenarios stay lowered.
  if (value - 1 != 0) return results::kOk;

  // A scenario whose last reference is being released elsewhere is skipped:
  // its destructor finds itself unlinked.
  std::vector<InterfacePtr<PerformanceScenario>> kept;
  try {
    std::lock_guard guard(list_lock_);
    // Reserving first means that the loop cannot run out of memory halfway; if this throws, list
    // and flags are still unchanged.
    kept.reserve(scenarios_.size());
    for (PerformanceScenario* scenario : scenarios_) {
      if (scenario->TryAddRef()) kept.push_back(InterfacePtr<PerformanceScenario>::Adopt(scenario));
      // With the flag cleared, the later UnregisterScenario call from Rollback or the destructor
      // does not search the list.
      scenario->registered = false;
    }
    scenarios_.clear();
  } catch (...) {
    return ResultFromCaughtException(tracer(), "perf\t");
  }
  // The list lock must be free here, because Rollback calls UnregisterScenario, which takes the
  // same non-recursive mutex.
  for (const InterfacePtr<PerformanceScenario>& scenario : kept) scenario->Rollback();
  return results::kOk;
}

void PerformanceManager::Register(PerformanceScenario* scenario) {
  std::lock_guard guard(list_lock_);
  // The flag follows the insertion, so if push_back throws, the scenario is not marked as listed.
  scenarios_.push_back(scenario);
  scenario->registered = true;
}

result_t PerformanceManager::UnregisterScenario(PerformanceScenario* scenario) noexcept {
  std::lock_guard guard(list_lock_);
  // The flag vouches that the pointer is in the list; erasing the end iterator of a failed search
  // would be undefined.
  if (scenario->registered) {
    scenarios_.erase(std::find(scenarios_.begin(), scenarios_.end(), scenario));
    scenario->registered = false;
  }
  return results::kOk;
}

std::size_t PerformanceManager::registered_count() {
  std::lock_guard guard(list_lock_);
  return scenarios_.size();
}

result_t PerformanceManager::EnterThreadScenario(std::uint32_t,
                                                 IPerformanceScenario** out) noexcept {
  if (!out) return results::kInvalidArgument;
  // The mode is taken before the count is read, so even an entry refused for lack of requests
  // settles it to threads.
  if (!TakeMode(control_units::Thread)) {
    TraceCheckFailure(
        tracer(), kSourceFile, 449,
        "(detail::control_units::Unknown == mode) || (detail::control_units::Thread == mode)",
        false, nullptr);
    return results::kInvalidState;
  }
  if (counter_.load(std::memory_order_acquire) == 0) {
    ZUN_TRACE(tracer(), kStateLevel) << kTag
                                     << "Restrictions disabled: don't enter performance scenario";
    *out = nullptr;
    return results::kFalse;
  }
  try {
    auto scenario = InterfacePtr<PerformanceScenario>::Adopt(
        new PerformanceScenario(locator(), this));
    // Written to `out` only when entered, so a failure leaves the caller's
    // pointer as it was.
    IPerformanceScenario* handed = nullptr;
    result_t r = scenario->ApplyThreadRestrictions();
    if (Succeeded(r)) {
      r = scenario->QueryInterface(IPerformanceScenario::kIid, reinterpret_cast<void**>(&handed));
      if (Succeeded(r)) Register(scenario.get());
    }
    // The count is read again after registration: had it reached 0 just before, the list would
    // have been emptied without this scenario. While requests remain, a failed entry returns its
    // own error here and `out` keeps its old value.
    if (counter_.load(std::memory_order_acquire) != 0) {
      if (handed) *out = handed;
      return r;
    }
    // Withdrawn meanwhile: a drain may have missed this scenario.
    ZUN_TRACE(tracer(), kStateLevel) << kTag
                                     << "Restrictions disabled: rollback performance scenario";
    // Harmless if the withdrawing thread already rolled it back, as applied bits that are clear
    // are not restored twice.
    scenario->Rollback();
    // Gives back the reference from QueryInterface; the one held by `scenario` goes at the end of
    // the block.
    if (handed) handed->Release();
    *out = nullptr;
    return results::kFalse;
  } catch (...) {
    return ResultFromCaughtException(tracer(), "Can't enter performance scenario");
  }
}

// Reading leaves the mode alone, so it works on either side.
result_t PerformanceManager::GetProcessIoPriority(std::uint32_t* priority) noexcept {
  if (!priority) return results::kInvalidArgument;
  return QueryProcessIoPriority(tracer(), priority);
}

result_t PerformanceManager::SetProcessIoPriority(std::uint32_t priority) noexcept {
  if (!TakeMode(control_units::Process)) {
    TraceCheckFailure(
        tracer(), kSourceFile, 519,
        "(detail::control_units::Unknown == mode) || (detail::control_units::Process == mode)",
        false, nullptr);
    return results::kInvalidState;
  }
  // Checked after the mode, so an out-of-range value still settles an unset mode to the process
  // side.
  if (priority > kHighestIoPriority) return results::kInvalidArgument;
  return ChangeProcessIoPriority(tracer(), priority);
}

}  // namespace zun::system_info
