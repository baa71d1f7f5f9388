/*
 * Lowers the CPU and IO priorities of the thread that calls ApplyThreadRestrictions and puts the
 * saved values back in Rollback. `applied_` links the two: a bit is set when a priority was
 * lowered and cleared only when it was restored. Rollback unlinks the scenario from its manager
 * first, then works under its own lock, so a second caller finds either no bits or just those
 * still to be restored.
 */
#include "system_info/performance_manager/performance_scenario.h"

#include "platform/check/internal_check.h"
#include "platform/thread/thread_id.h"
#include "platform/thread_priority/thread_priority.h"
#include "system_info/performance_manager/native_io_priority.h"
#include "system_info/performance_manager/performance_manager.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/win32_result.h"

namespace zun::system_info {
namespace {

constexpr std::uint32_t kStateLevel = 100;
constexpr const char* kTag = "perf\t";
// The very-low IO priority hint.
constexpr std::uint32_t kLowIoPriority = 0;

}  // namespace

PerformanceScenario::PerformanceScenario(IServiceLocator* locator, PerformanceManager* owner)
    : header_(locator), owner_(owner) {}

PerformanceScenario::~PerformanceScenario() {
  // Unlinks before anything is torn down, so the list never keeps a dangling pointer. Priorities
  // are not restored here: a scenario released without a rollback leaves its thread lowered.
  if (owner_) owner_->UnregisterScenario(this);
  if (thread_ && !platform::CloseThreadHandle(thread_)) ZUN_INTERNAL_CHECK_FAILED();
}

result_t PerformanceScenario::TraceResult(const char* text, result_t result) noexcept {
  if (Succeeded(result)) {
    ZUN_TRACE(header_.tracer(), kStateLevel) << kTag << text;
  } else {
    ZUN_TRACE_ERROR(header_.tracer()) << kTag << text << "(" << result << ")";
  }
  return result;
}

result_t PerformanceScenario::ApplyThreadRestrictions() noexcept {
  // Opening by id gives a real handle that names this thread from anywhere; the pseudo handle for
  // the current thread would mean whichever thread runs the rollback.
  thread_id_ = platform::GetCurrentThreadId();
  thread_ = platform::OpenThread(platform::kThreadSetInformation | platform::kThreadQueryInformation,
                                 false, thread_id_);
  if (!thread_) return TraceResult("Can`t open thread handle", FailureFromLastError());
  TraceResult("Applying performance restrictions to the thread", results::kOk);
  applied_ = 0;
  // Both old priorities are read before either is changed, so a failed read returns with the
  // thread untouched.
  saved_cpu_priority_ = platform::GetThreadPriority(thread_);
  if (saved_cpu_priority_ == platform::kThreadPriorityErrorReturn)
    return TraceResult("Cannot get current thread priority", FailureFromLastError());
  std::uint32_t io = 0xFFFFFFFF;
  if (const result_t r = GetThreadIoPriority(header_.tracer(), thread_, &io); Failed(r))
    return TraceResult("Cannot get current thread IO priority", r);
  saved_io_priority_ = io;
  // A failure here is traced but does not stop the CPU step. If only IO was lowered, `applied_` is
  // 2 and the entry still counts as a success.
  if (const result_t r = SetThreadIoPriority(header_.tracer(), thread_, kLowIoPriority);
      Succeeded(r))
    applied_ |= kIoLowered;
  else
    TraceResult("Cannot set low thread IO priority", r);
  if (platform::SetThreadPriority(thread_, platform::kThreadPriorityIdle))
    applied_ |= kCpuLowered;
  else
    TraceResult("Cannot set low thread CPU priority", FailureFromLastError());
  if (applied_ == 0)
    return TraceResult("Failed to apply performance restrictions to the thread",
                       results::kUnspecified);
  TraceResult("Performance restrictions applied", results::kOk);
  return results::kOk;
}

result_t PerformanceScenario::Rollback() noexcept {
  // Runs before the rollback lock is taken, so the list lock and this lock are never held
  // together.
  if (owner_) owner_->UnregisterScenario(this);
  std::lock_guard guard(rollback_lock_);
  if (applied_ == 0) return TraceResult("No performance restrictions were set", results::kOk);
  TraceResult("Remove performance restrictions from the thread", results::kOk);
  // Replaced by the error of whichever step fails; if both fail, the IO error is returned.
  result_t result = results::kUnspecified;
  // Starting from 3, a restored CPU priority leaves 2; if IO then fails, the bit stays and a later
  // call retries only IO.
  if ((applied_ & kCpuLowered) && saved_cpu_priority_ != platform::kThreadPriorityErrorReturn) {
    if (platform::SetThreadPriority(thread_, saved_cpu_priority_))
      applied_ &= ~kCpuLowered;
    else
      result = TraceResult("Cannot restore thread CPU priority", FailureFromLastError());
  }
  if ((applied_ & kIoLowered) && saved_io_priority_ != 0xFFFFFFFF) {
    if (const result_t r = SetThreadIoPriority(header_.tracer(), thread_, saved_io_priority_);
        Succeeded(r))
      applied_ &= ~kIoLowered;
    else
      result = TraceResult("Cannot restore thread IO priority", r);
  }
  if (applied_ != 0) return result;
  TraceResult("Performance restrictions removed", results::kOk);
  return results::kOk;
}

}  // namespace zun::system_info
