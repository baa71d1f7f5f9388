// The timer: runs tasks later, once, a bounded number of times or for ever.
//
// Each timer has one thread that waits for the earliest due time and hands
// every due task to a ThreadPool1; a task never runs on the timer thread and
// never runs twice at the same time. Durations are milliseconds.
#pragma once

#include <cstdint>

#include "zun/rtl/iobject.h"
#include "zun/system/threads.h"

namespace zun {

using duration_t = std::uint32_t;

struct ITimer : IObject {
  static constexpr iid_t kIid = 0xccd50778;
  // Setting a task that is scheduled already replaces its schedule. The
  // timer holds one reference to each scheduled task. 0x80000046 for a null
  // task; 0x8000006a once the timer is being destroyed.
  //
  // One run after `delay`.
  virtual result_t Set(ITask* task, duration_t delay) = 0;
  // A run every `minimum` ms (measured from each run's start); the run that
  // starts once maximum - minimum + 1 ms have passed since the call is the
  // last one.
  virtual result_t SetRange(ITask* task, duration_t minimum, duration_t maximum) = 0;
  // A run every `period` ms until cancelled.
  virtual result_t SetPeriodic(ITask* task, duration_t period) = 0;
  // Removes the schedule: 0, or 1 when the task had none. A run already
  // started goes on.
  virtual result_t Cancel(ITask* task) = 0;
  // Removes the schedule, then cancels a run waiting in the pool or waits
  // for the running one to end (not when called from inside that run).
  // Answers the pool's cancel answer when a run was outstanding (0 removed,
  // 1 it ran or was running), else as Cancel.
  virtual result_t CancelAndWait(ITask* task) = 0;

 protected:
  ~ITimer() = default;
};

namespace class_ids {
// A timer with a ThreadPool1 of its own.
inline constexpr clsid_t kTimer = 0x002849bc;
// A timer that runs its tasks on the service locator's ThreadPool1.
inline constexpr clsid_t kTimerOnServicePool = 0x0bd71eb0;
}  // namespace class_ids

}  // namespace zun
