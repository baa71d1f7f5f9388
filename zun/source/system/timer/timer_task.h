// TimerTaskWrapper: what the timer gives its pool for one run of a task. It
// runs the task, then tells the timer that the run is over, so the timer
// never starts a task twice at the same time.
#pragma once

#include <atomic>

#include "zun/rtl/object.h"
#include "zun/system/threads.h"

namespace zun::services {

class Timer;

class TimerTaskWrapper final : public HeapObject<TimerTaskWrapper, ITask> {
 public:
  // `timer` is not counted: the timer outlives its runs (it waits for them).
  TimerTaskWrapper(Timer* timer, ITask* task) noexcept;

  // Runs the task, then reports the run to the timer (also when the task
  // throws; the exception goes on to the pool).
  void Run(void* context) override;

  ITask* task() const noexcept { return task_.get(); }
  Timer* timer() const noexcept { return timer_.load(); }
  // The run must not report back: its timer is going away inside it.
  void DetachTimer() noexcept { timer_.store(nullptr); }

  // The wrapper whose run is on the calling thread, or null.
  static TimerTaskWrapper* Current() noexcept;
  bool RunsOnCallingThread() const noexcept { return Current() == this; }

 private:
  void ReportCompleted() noexcept;

  std::atomic<Timer*> timer_;
  const InterfacePtr<ITask> task_;
};

}  // namespace zun::services
