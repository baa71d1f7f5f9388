// MemoryMonitor: the memory monitor object (zun/system_info/memory_monitor.h
// says what it does for its callers).
//
// Each timer tick takes a sample of the process (its CPU time since the last
// sample and its working set), learns a base size after each trim, keeps an
// adaptive limit and decides whether to trim. Everything but the trim stamp
// and the started flag is guarded by one lock, which Stop and SetSettings
// leave while they wait for a running tick to end.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "system_info/memory_monitor/monitor_system.h"
#include "system_info/memory_monitor/size_statistics.h"
#include "zun/rtl/object.h"
#include "zun/system/threads.h"
#include "zun/system/timer.h"
#include "zun/system_info/memory_monitor.h"

namespace zun::system_info {

// The latest sample of the process.
struct ProcessSample {
  std::uint64_t time = 0;  // tick count in ms; 0: no sample yet
  std::uint32_t activity_percent = 0;
  std::int64_t kernel_time = 0;  // 100 ns
  std::int64_t user_time = 0;
  double activity = 0;  // 0.0 to 1.0
  std::uint64_t working_set = 0;
};

class MemoryMonitor final
    : public ServiceObject<MemoryMonitor, IMemoryMonitor, IMemoryMonitorSettings> {
 public:
  static constexpr clsid_t kClassId = class_ids::kMemoryMonitor;

  // Fixed parameters (milliseconds and bytes).
  static constexpr std::uint64_t kRaiseWindow = 300000;
  static constexpr std::uint64_t kLowerInterval = 600000;
  static constexpr std::uint64_t kRaiseUnit = 0x100000;
  static constexpr std::uint64_t kLowerUnit = 0x80000;
  static constexpr std::uint32_t kIdlePercent = 1;
  static constexpr std::uint64_t kDetailInterval = 60000;
  static constexpr std::uint64_t kMinimumUptime = 600000;

  explicit MemoryMonitor(IServiceLocator* locator,
                         const MonitorSystem& system = MonitorSystem::Native());
  ~MemoryMonitor();

  // ---- IMemoryMonitor ----
  result_t SetEnabled(bool enabled) noexcept override { return enabled ? Start() : Stop(); }
  result_t IsEnabled(bool* enabled) noexcept override;
  result_t GetWorkingSetSize(std::uint64_t* size) noexcept override;
  result_t TrimWorkingSet() noexcept override;
  result_t FlushModifiedPages() noexcept override;

  // ---- IMemoryMonitorSettings ----
  result_t SetSettings(const MemoryMonitorSettings* settings) noexcept override;
  result_t GetSettings(MemoryMonitorSettings* settings) noexcept override;

  result_t Start() noexcept;
  result_t Stop() noexcept;
  // One tick of the timer.
  void OnTimer() noexcept;

  // The task handed to the timer (not answered by QueryInterface).
  ITask* timer_task() noexcept { return &task_; }
  // For tests: the state a tick leaves.
  const SizeStatistics& size_statistics() const noexcept { return current_; }
  const SizeStatistics& limit_statistics() const noexcept { return limit_; }
  const SizeStatistics& base_statistics() const noexcept { return base_; }
  const ProcessSample& sample() const noexcept { return sample_; }

 private:
  class TimerTask final : public EmbeddedObject<ITask> {
   public:
    explicit TimerTask(MemoryMonitor& owner) : owner_(owner) {}
    void Run(void*) noexcept override { owner_.OnTimer(); }

   private:
    MemoryMonitor& owner_;
  };

  void ResetState() noexcept;
  result_t TakeSample() noexcept;
  // The sample time minus `stamp`; 0 when either is unset.
  std::uint64_t Elapsed(std::uint64_t stamp) const noexcept;
  bool TrimGuardPasses() noexcept;
  void TraceDetail() noexcept;

  const MonitorSystem system_;
  TimerTask task_{*this};
  std::mutex lock_;
  MemoryMonitorSettings settings_{5000, 15000, 30000, 600000};
  std::atomic<bool> started_{false};
  bool stopping_ = false;
  InterfacePtr<ITimer> timer_;
  // Stamps in ms of the tick count, 0 meaning unset. The trim stamp is also
  // written by TrimWorkingSet, which callers reach without the lock.
  std::uint64_t idle_since_ = 0;
  std::atomic<std::uint64_t> last_trim_{0};
  std::uint64_t over_limit_since_ = 0;
  std::uint64_t limit_lowered_ = 0;
  std::uint64_t last_detail_ = 0;
  SizeStatistics current_;
  SizeStatistics limit_;
  SizeStatistics base_;
  ProcessSample sample_;
};

}  // namespace zun::system_info
