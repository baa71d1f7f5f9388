/*
 * Samples the working set and processor use of the process on a periodic timer and decides from
 * size, idle time and the time since the last trim whether to trim. OnTimer drives this: it takes
 * a sample, updates the statistics and time stamps from it, adjusts a limit that it learns itself,
 * and trims when due. Stamps are tick counts in milliseconds, with 0 meaning not set. lock_ guards
 * the state, but it must be released while waiting for the timer, because OnTimer takes it too.
 */
#include "system_info/memory_monitor/memory_monitor.h"

#include <algorithm>
#include <utility>

#include "platform/errors/last_error.h"
#include "platform/thread/sleep.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/system/memory_cache.h"

namespace zun::system_info {
namespace {

constexpr std::uint32_t kStateLevel = 100;
constexpr const char* kTag = "memmon\t";

// Multiples stay as they are and 0 stays 0: with a unit of 4, 5 becomes 8 and 8 stays 8.
std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit) noexcept {
  return (value + unit - 1) / unit * unit;
}

std::uint32_t Bits(result_t r) noexcept { return static_cast<std::uint32_t>(r); }

}  // namespace

MemoryMonitor::MemoryMonitor(IServiceLocator* locator, const MonitorSystem& system)
    : ServiceObject(locator), system_(system) {}

// The timer holds a pointer to task_, so it must be cancelled before the members go away.
MemoryMonitor::~MemoryMonitor() { Stop(); }

// Called with lock_ held. The settings are left alone and so survive a restart.
void MemoryMonitor::ResetState() noexcept {
  idle_since_ = 0;
  last_trim_.store(0, std::memory_order_relaxed);
  over_limit_since_ = 0;
  limit_lowered_ = 0;
  last_detail_ = 0;
  current_ = {};
  limit_ = {};
  base_ = {};
  sample_ = {};
}

result_t MemoryMonitor::IsEnabled(bool* enabled) noexcept {
  if (!enabled) return results::kInvalidArgument;
  *enabled = started_.load(std::memory_order_acquire);
  return results::kOk;
}

// Does nothing when already started. The lock is held to the end, so a tick that fires early waits
// in OnTimer until the state is reset and the first sample has been tried.
result_t MemoryMonitor::Start() noexcept {
  std::lock_guard guard(lock_);
  if (started_.load(std::memory_order_relaxed)) return results::kOk;
  ZUN_TRACE_INFO(tracer()) << kTag << "Starting";
  InterfacePtr<ITimer> timer;
  result_t r = locator()->GetInterface(ITimer::kIid, 0, timer.OutVoid());
  // Success with a null pointer is turned into a failure, so timer can be used below.
  if (Succeeded(r) && !timer) r = results::kUnexpected;
  if (Succeeded(r)) r = timer->SetPeriodic(&task_, settings_.samplingPeriod);
  if (Failed(r)) {
    ZUN_TRACE_ERROR(tracer()) << kTag << "Unable to start: failed to initialize";
    return r;
  }
  // Stored only once the period is set, so a failed start leaves the monitor stopped and without a
  // timer.
  timer_ = std::move(timer);
  started_.store(true, std::memory_order_release);
  stopping_ = false;
  ResetState();
  TakeSample();  // a failed first sample is tried again at the first tick
  return results::kOk;
}

result_t MemoryMonitor::Stop() noexcept {
  std::unique_lock guard(lock_);
  if (!started_.load(std::memory_order_relaxed)) return results::kOk;
  // Another thread is already stopping. The lock is dropped during each sleep so that thread can
  // finish, and the state is then read again.
  while (stopping_) {
    guard.unlock();
    platform::Sleep(1);
    guard.lock();
    if (!started_.load(std::memory_order_relaxed)) return results::kOk;
  }
  stopping_ = true;
  // This copy keeps the timer alive during the wait, which runs without the lock.
  InterfacePtr<ITimer> timer = timer_;
  // A running OnTimer needs lock_ to finish, so waiting for it with the lock held would deadlock.
  guard.unlock();
  ZUN_TRACE_INFO(tracer()) << kTag << "Stopping";
  timer->CancelAndWait(&task_);
  guard.lock();
  // Moved into a local so that the references are dropped after the unlock below, not under the
  // lock.
  InterfacePtr<ITimer> released = std::move(timer_);
  started_.store(false, std::memory_order_release);
  stopping_ = false;
  guard.unlock();
  ZUN_TRACE_INFO(tracer()) << kTag << "Stopped";
  return results::kOk;
}

// New settings are in force from the next tick. Only a changed sampling period needs the timer set
// again, and a stopped monitor picks the period up in Start.
result_t MemoryMonitor::SetSettings(const MemoryMonitorSettings* settings) noexcept {
  if (!settings) return results::kInvalidArgument;
  std::unique_lock guard(lock_);
  const bool period_changed = settings->samplingPeriod != settings_.samplingPeriod;
  settings_ = *settings;
  if (!period_changed || !started_.load(std::memory_order_relaxed) || stopping_ || !timer_)
    return results::kOk;
  InterfacePtr<ITimer> timer = timer_;
  guard.unlock();
  ZUN_TRACE_INFO(tracer()) << kTag << "Stop timer";
  timer->CancelAndWait(&task_);
  guard.lock();
  // Stop may have run while the lock was free, so the conditions are checked again. The period is
  // read from settings_ because another call may have replaced it meanwhile.
  if (!started_.load(std::memory_order_relaxed) || stopping_ || !timer_) return results::kOk;
  if (const result_t r = timer_->SetPeriodic(&task_, settings_.samplingPeriod); Failed(r)) {
    ZUN_TRACE_ERROR(tracer()) << kTag << "Unable to restart: failed to set timer, " << Hex(Bits(r));
    return r;
  }
  guard.unlock();
  ZUN_TRACE_INFO(tracer()) << kTag << "Timer restarted";
  return results::kOk;
}

result_t MemoryMonitor::GetSettings(MemoryMonitorSettings* settings) noexcept {
  if (!settings) return results::kInvalidArgument;
  std::lock_guard guard(lock_);
  *settings = settings_;
  return results::kOk;
}

// Asks the system directly instead of using sample_, so it needs neither the lock nor a started
// monitor.
result_t MemoryMonitor::GetWorkingSetSize(std::uint64_t* size) noexcept {
  if (!size) return results::kInvalidArgument;
  platform::VmCounters counters{};
  if (!system_.query_process ||
      system_.query_process(platform::GetCurrentProcess(), platform::kProcessVmCounters,
                            &counters, sizeof counters, nullptr) != platform::nt_status::kSuccess)
    return results::kUnspecified;
  *size = counters.working_set_size;
  return results::kOk;
}

// Called with lock_ held. Both queries must succeed before sample_ is touched, so after a failure
// the next good sample covers the whole time since the last good one.
result_t MemoryMonitor::TakeSample() noexcept {
  const std::uint64_t now = system_.tick_count();
  if (!system_.query_process) return results::kUnspecified;
  platform::KernelUserTimes times{};
  platform::VmCounters counters{};
  const platform::ProcessHandle self = platform::GetCurrentProcess();
  if (system_.query_process(self, platform::kProcessTimes, &times, sizeof times, nullptr) !=
          platform::nt_status::kSuccess ||
      system_.query_process(self, platform::kProcessVmCounters, &counters, sizeof counters,
                            nullptr) != platform::nt_status::kSuccess)
    return results::kUnspecified;
  sample_.working_set = counters.working_set_size;
  // Two samples within one millisecond leave nothing to divide by: the
  // activity of the previous sample stands.
  if (sample_.time != 0 && now > sample_.time) {
    // Process times count in units of 100 ns, so 10000 of them make a millisecond.
    const std::int64_t cpu_ms = (times.kernel_time - sample_.kernel_time) / 10000 +
                                (times.user_time - sample_.user_time) / 10000;
    // The share of all processors together: 1000 ms of processor time within 1000 ms on 4
    // processors gives 0.25, or 25 percent. A negative difference turns into a huge unsigned
    // number and ends at the cap of 1.0.
    double activity = static_cast<double>(static_cast<std::uint64_t>(cpu_ms)) /
                      static_cast<double>(now - sample_.time) /
                      static_cast<double>(std::max(system_.processor_count(), 1u));
    if (activity > 1.0) activity = 1.0;
    sample_.activity = activity;
    sample_.activity_percent = static_cast<std::uint32_t>(activity * 100 + 0.5);
  }
  sample_.kernel_time = times.kernel_time;
  sample_.user_time = times.user_time;
  sample_.time = now;
  return results::kOk;
}

// Measures against the latest sample instead of the clock, so the checks within one tick agree. A
// stamp that is not set, or is later than the sample, counts as 0 ms old.
std::uint64_t MemoryMonitor::Elapsed(std::uint64_t stamp) const noexcept {
  if (stamp == 0 || sample_.time == 0 || sample_.time < stamp) return 0;
  return sample_.time - stamp;
}

// Each of the three stamps must be set and at least trimmingDelay old. The uptime check comes last
// and can only refuse when the service answers; without it the guard passes.
bool MemoryMonitor::TrimGuardPasses() noexcept {
  const std::uint64_t delay = settings_.trimmingDelay;
  for (const std::uint64_t stamp :
       {idle_since_, over_limit_since_, last_trim_.load(std::memory_order_relaxed)}) {
    if (stamp == 0 || Elapsed(stamp) < delay) return false;
  }
  InterfacePtr<ISystemUptime> uptime;
  if (Failed(locator()->GetInterface(ISystemUptime::kIid, 0, uptime.OutVoid())) || !uptime)
    return true;
  std::uint64_t since_start = 0;
  std::uint64_t since_resume = 0;
  if (Failed(uptime->GetTimeSinceStart(&since_start)) ||
      Failed(uptime->GetTimeSinceResume(&since_resume)))
    return true;
  // Time since resume wins when it is not 0. The values are in units of 100 ns: 600000000 gives
  // 60000 ms.
  const std::uint64_t up_ms = (since_resume != 0 ? since_resume : since_start) / 10000;
  if (up_ms < kMinimumUptime) {
    ZUN_TRACE(tracer(), kStateLevel)
        << kTag << "Not enough time passed since OS resume / reboot: " << up_ms << " ms";
    return false;
  }
  return true;
}

void MemoryMonitor::TraceDetail() noexcept {
  ZUN_TRACE_DETAIL(tracer()) << kTag << "Activity = " << sample_.activity_percent
                             << ", idle time = " << static_cast<std::int64_t>(Elapsed(idle_since_));
  const std::pair<const char*, const SizeStatistics*> series[] = {
      {"WS size: ", &current_}, {"WS base: ", &base_}, {"WS limit: ", &limit_}};
  for (const auto& [name, s] : series) {
    ZUN_TRACE_DETAIL(tracer()) << kTag << name << s->last << " (" << s->average << ", "
                               << s->minimum << ", " << s->maximum << ")";
  }
}

// Runs on the timer with lock_ held throughout. A failed sample ends the tick before any statistic
// or stamp changes.
void MemoryMonitor::OnTimer() noexcept {
  std::lock_guard guard(lock_);
  if (const result_t r = TakeSample(); Failed(r)) {
    ZUN_TRACE_ERROR(tracer()) << kTag << "Failed to sample performance: " << Hex(Bits(r));
    return;
  }
  const std::uint64_t size = sample_.working_set;
  current_.last = size;
  current_.Add(size);
  // Zero means the base has to be learnt: at the first tick and again after each trim below.
  if (base_.last == 0) {
    base_.last = size;
    base_.Add(size);
    ZUN_TRACE_INFO(tracer()) << kTag << "Updated WS base: " << size;
  }
  if (limit_.last == 0) {
    limit_.last = base_.average;
    limit_.Add(limit_.last);
    ZUN_TRACE_INFO(tracer()) << kTag << "Updated WS limit: " << limit_.last;
  } else {
    limit_.Add(limit_.last);
  }

  // Keeps the time of the first sample of an idle run; one busy sample ends the run.
  if (sample_.activity_percent > kIdlePercent)
    idle_since_ = 0;
  else if (idle_since_ == 0)
    idle_since_ = sample_.time;

  if (last_detail_ == 0 || Elapsed(last_detail_) >= kDetailInterval) {
    TraceDetail();
    last_detail_ = sample_.time;
  }

  // Taken before the limit or last_trim_ can change below, so the messages and decisions use the
  // values from the start of the tick.
  const std::uint64_t old_limit = limit_.last;
  const std::uint64_t since_trim = Elapsed(last_trim_.load(std::memory_order_relaxed));
  bool trim_due = false;
  if (size > limit_.last) {
    if (over_limit_since_ == 0) over_limit_since_ = sample_.time;
    // The raise is half the excess, or half the average base if that is less, rounded up. With an
    // average base of 100 MB, a size of 130 MB and a limit of 120 MB it is 5 MB before rounding.
    if (TrimGuardPasses()) {
      trim_due = true;
      // Trimming again soon after a trim: the limit was too tight.
      if (since_trim < kRaiseWindow)
        limit_.last += RoundUp(std::min(base_.average, size - limit_.last) / 2, kRaiseUnit);
    }
  } else {
    over_limit_since_ = 0;
    // The limit goes down only after a long spell without a trim, and at most once per interval.
    if (since_trim >= kLowerInterval &&
        (limit_lowered_ == 0 || Elapsed(limit_lowered_) >= kLowerInterval)) {
      const std::uint64_t step =
          RoundUp(std::min(base_.average, limit_.last - size) / 2, kLowerUnit);
      // The step is 0 when the size is at the limit or one byte below it; the limit and its stamp
      // then stay as they are.
      if (step != 0) {
        // A step beyond the limit would wrap around: the limit is then learnt
        // again from the base at the next tick.
        limit_.last = limit_.last > step ? limit_.last - step : 0;
        limit_lowered_ = sample_.time;
      }
    }
  }

  const std::uint64_t idle_ms = Elapsed(idle_since_);
  // The smaller of the two times must reach the timeout, so the process has to have been idle that
  // long and also untrimmed that long.
  if (trim_due || std::min(since_trim, idle_ms) >= settings_.idleTrimmingTimeout) {
    ZUN_TRACE_INFO(tracer()) << kTag << "WS trimming is needed; current size: " << size
                             << ", limit: " << old_limit
                             << ", idle time: " << static_cast<std::int64_t>(idle_ms);
    TrimWorkingSet();
    // The next tick learns the base again, from the size after the trim.
    base_.last = 0;
  }
  if (limit_.last != old_limit) {
    ZUN_TRACE_INFO(tracer()) << kTag << "Adjusting WS limit: " << old_limit << " -> "
                             << limit_.last;
  }
}

// Takes no lock, since OnTimer calls it with lock_ held; last_trim_ is atomic for that reason. A
// cache that fails to shrink is only traced and does not prevent the trim.
result_t MemoryMonitor::TrimWorkingSet() noexcept {
  ZUN_TRACE(tracer(), kStateLevel) << kTag << "Trimming working set";
  InterfacePtr<IMemoryCacheManager> cache;
  if (Succeeded(locator()->GetInterface(IMemoryCacheManager::kIid, 0, cache.OutVoid())) && cache) {
    if (const result_t r = cache->ShrinkUsedMemory(); Failed(r)) {
      ZUN_TRACE_ERROR(tracer()) << kTag << "Failed to shrink memory used by cache: "
                                << Hex(Bits(r));
    }
  }
  if (!system_.empty_working_set()) {
    ZUN_TRACE_ERROR(tracer()) << kTag << "Failed to trim working set: "
                              << Hex(Bits(results::kUnspecified));
    return results::kUnspecified;
  }
  // Stamped on success only, so a failed trim does not restart the intervals. The clock is read
  // anew and may be ahead of sample_.time, which Elapsed treats as 0.
  last_trim_.store(system_.tick_count(), std::memory_order_relaxed);
  return results::kOk;
}

// Looks the system call up by name on each call and answers kNotFound when it does not exist.
result_t MemoryMonitor::FlushModifiedPages() noexcept {
  ZUN_TRACE_INFO(tracer()) << kTag << "Flushing modified pages";
  auto set_system_information = reinterpret_cast<platform::NtSetSystemInformationFunction>(
      platform::GetNativeProcAddress(platform::GetNativeModule(u"ntdll.dll"),
                                     "ZwSetSystemInformation"));
  if (!set_system_information) return results::kNotFound;
  // Writing the modified pages out needs no privilege on Linux.
  std::uint32_t command = platform::kMemoryFlushModifiedList;
  const platform::NtStatus status = set_system_information(
      platform::kSystemMemoryListInformation, &command, sizeof command);
  if (status == platform::nt_status::kSuccess) return results::kOk;
  // The translated error code goes only to the trace; the caller gets kUnspecified for each failed
  // status.
  ZUN_TRACE_ERROR(tracer()) << kTag << "Failed to flush modified pages: "
                            << platform::RtlNtStatusToDosError(status)
                            << ", zun::result_t = " << Hex(Bits(results::kUnspecified));
  return results::kUnspecified;
}

}  // namespace zun::system_info
