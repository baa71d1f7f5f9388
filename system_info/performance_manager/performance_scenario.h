// PerformanceScenario: one thread's lowered priorities, from the moment the
// thread entered the scenario until it is rolled back.
//
// The scenario keeps a handle of its thread and the priorities the thread had
// at entry, and restores them through the handle, so the rollback may run on
// any thread. It holds its manager, so the manager outlives its scenarios;
// the manager's list holds no reference to it.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/thread_priority/thread_handle.h"
#include "zun/rtl/object.h"
#include "zun/system_info/performance_manager.h"

namespace zun::system_info {

class PerformanceManager;

class PerformanceScenario final : public HeapObject<PerformanceScenario, IPerformanceScenario> {
 public:
  // Bits of applied().
  static constexpr std::uint32_t kCpuLowered = 1;
  static constexpr std::uint32_t kIoLowered = 2;

  // Throws when the locator lacks the allocator or the tracer.
  PerformanceScenario(IServiceLocator* locator, PerformanceManager* owner);
  ~PerformanceScenario();

  // On the calling thread: opens it and lowers both priorities. 0 when at
  // least one was lowered.
  result_t ApplyThreadRestrictions() noexcept;

  // ---- IPerformanceScenario ----
  result_t Rollback() noexcept override;

  std::uint32_t applied() const noexcept { return applied_; }
  std::uint32_t thread_id() const noexcept { return thread_id_; }

  // Whether the manager's list holds the scenario; guarded by the manager.
  bool registered = false;

 private:
  // 0 or more: level 100 "perf\t<text>"; a failure: level 300 with the
  // result in signed decimal in parentheses. Answers `result`.
  result_t TraceResult(const char* text, result_t result) noexcept;

  ComponentHeader header_;
  InterfacePtr<PerformanceManager> owner_;
  platform::ThreadHandle thread_ = nullptr;
  std::uint32_t thread_id_ = 0;
  // The drain and the scenario's holder may roll back at the same time.
  std::mutex rollback_lock_;
  std::uint32_t applied_ = 0;
  std::int32_t saved_cpu_priority_ = 0x7FFFFFFF;
  std::uint32_t saved_io_priority_ = 0xFFFFFFFF;
};

}  // namespace zun::system_info
