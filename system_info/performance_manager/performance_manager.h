// PerformanceManager: the performance manager object
// (zun/system_info/performance_manager.h says what it does for its callers).
//
// The restriction counter and the control mode are atomics read without a
// lock; one mutex guards the list of registered scenarios and is held only to
// add, remove or take them all. Rollbacks run after it is left.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "zun/rtl/object.h"
#include "zun/system_info/performance_manager.h"

namespace zun::system_info {

class PerformanceScenario;

namespace detail {
enum class control_units : std::uint32_t { Unknown = 0, Thread = 1, Process = 2 };
}

class PerformanceManager final
    : public ServiceObject<PerformanceManager, IPerformanceManager, IThreadPerformanceControl,
                           IProcessPerformanceControl> {
 public:
  static constexpr clsid_t kClassId = class_ids::kPerformanceManager;

  explicit PerformanceManager(IServiceLocator* locator) : ServiceObject(locator) {}
  ~PerformanceManager();

  // ---- IPerformanceManager ----
  result_t EnableRestrictions() noexcept override;
  result_t DisableRestrictions() noexcept override;
  // ---- IThreadPerformanceControl ----
  result_t EnterThreadScenario(std::uint32_t reserved,
                               IPerformanceScenario** scenario) noexcept override;
  // ---- IProcessPerformanceControl ----
  result_t GetProcessIoPriority(std::uint32_t* priority) noexcept override;
  result_t SetProcessIoPriority(std::uint32_t priority) noexcept override;

  // The registry the scenarios reach: removes `scenario` from the list when
  // it is there. Answers 0.
  result_t UnregisterScenario(PerformanceScenario* scenario) noexcept;

  std::int32_t restriction_count() const noexcept {
    return counter_.load(std::memory_order_acquire);
  }
  std::size_t registered_count();

 private:
  // Fixes the mode to `wanted` unless it is the other one already.
  bool TakeMode(detail::control_units wanted) noexcept;
  void TraceRestrictionsCounter(std::int32_t value) noexcept;
  void Register(PerformanceScenario* scenario);

  std::atomic<std::int32_t> counter_{0};
  std::mutex list_lock_;
  std::vector<PerformanceScenario*> scenarios_;  // in registration order
  std::atomic<detail::control_units> mode_{detail::control_units::Unknown};
};

}  // namespace zun::system_info
