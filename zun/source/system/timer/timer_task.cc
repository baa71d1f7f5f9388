/*
 * Runs one task on a pool thread and reports the end of the run to the timer, whether the task
 * returns or throws. A thread-local pointer names the wrapper now running on the thread, so code
 * called from inside the task can recognise its own run.
 */
#include "zun/source/system/timer/timer_task.h"

#include <utility>

#include "platform/check/internal_check.h"
#include "zun/source/system/timer/timer.h"

namespace zun::services {
namespace {

thread_local TimerTaskWrapper* t_running_wrapper = nullptr;

// Restores the enclosing wrapper when the run ends, however it ends.
class CurrentWrapperScope {
 public:
  explicit CurrentWrapperScope(TimerTaskWrapper* wrapper) noexcept
      : outer_(std::exchange(t_running_wrapper, wrapper)) {}
  // Runs may nest on a thread: if A's task runs wrapper B, Current() goes from A to B and back to
  // A, not to null.
  ~CurrentWrapperScope() { t_running_wrapper = outer_; }
  CurrentWrapperScope(const CurrentWrapperScope&) = delete;
  CurrentWrapperScope& operator=(const CurrentWrapperScope&) = delete;

 private:
  TimerTaskWrapper* outer_;
};

}  // namespace

TimerTaskWrapper::TimerTaskWrapper(Timer* timer, ITask* task) noexcept
    : timer_(timer), task_(task) {
  ZUN_INTERNAL_CHECK(timer != nullptr && task != nullptr);
}

TimerTaskWrapper* TimerTaskWrapper::Current() noexcept { return t_running_wrapper; }

void TimerTaskWrapper::Run(void* context) {
  if (!ZUN_INTERNAL_CHECK(task_ != nullptr)) return;
  try {
    CurrentWrapperScope scope(this);
    task_->Run(context);
  } catch (...) {
    ZUN_INTERNAL_CHECK_FAILED();
    // The scope has already unwound here, so Current() no longer names this wrapper when the timer
    // hears of the end.
    ReportCompleted();
    throw;
  }
  ReportCompleted();
}

void TimerTaskWrapper::ReportCompleted() noexcept {
  // Loaded once, so a DetachTimer() made during the run turns the report into a no-op.
  if (Timer* timer = timer_.load()) timer->TaskCompleted(this);
}

}  // namespace zun::services
