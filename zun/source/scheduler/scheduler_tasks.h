// The two tasks through which the scheduler does its timed and concurrent
// work: SchedulerTimerTask, which the timer runs when the nearest fire time
// comes, and SchedulerCallbackTask, which the scheduler's own pool runs to
// deliver one fired schedule.
//
// The tasks call the scheduler back through SchedulerTaskParent, which they
// do not count: the scheduler cancels its timer task and empties its pool
// (waiting for what runs) before it goes.
#pragma once

#include <atomic>

#include "zun/rtl/object.h"
#include "zun/source/scheduler/set/schedule_set.h"
#include "zun/system/threads.h"

namespace zun::scheduler {

class SchedulerTaskParent {
 public:
  // Delivers one fired schedule; run by a callback task on a pool thread.
  virtual result_t ProcessSchedule(const FiredSchedule& fired) noexcept = 0;
  // Pumps the due schedules; run by the timer task.
  virtual void ProcessEventsByTimer() noexcept = 0;
  // A callback task goes without having run (its pool dropped it): the
  // delivery it held is booked as failed, so the schedule is not left
  // handed out for ever.
  virtual void ScheduleNotDelivered(const FiredSchedule& fired) noexcept = 0;

 protected:
  ~SchedulerTaskParent() = default;
};

class SchedulerTimerTask final : public ServiceObject<SchedulerTimerTask, ITask> {
 public:
  // A null parent makes a task that only traces that it has none.
  SchedulerTimerTask(IServiceLocator* locator, SchedulerTaskParent* parent)
      : ServiceObject(locator), parent_(parent) {}

  void Run(void* context) noexcept override;

 private:
  SchedulerTaskParent* const parent_;
};

class SchedulerCallbackTask final : public ServiceObject<SchedulerCallbackTask, ITask> {
 public:
  SchedulerCallbackTask(IServiceLocator* locator, SchedulerTaskParent* parent,
                        const FiredSchedule& fired)
      : ServiceObject(locator), parent_(parent), fired_(fired) {}
  ~SchedulerCallbackTask();

  void Run(void* context) noexcept override;

  // Arm before the task is queued (it may run at once), Disarm when queueing
  // failed (the scheduler books that failure itself). A task that goes armed
  // without having run books its delivery as failed.
  void Arm() noexcept { armed_.store(true, std::memory_order_release); }
  void Disarm() noexcept { armed_.store(false, std::memory_order_release); }

  const FiredSchedule& fired() const noexcept { return fired_; }

 private:
  SchedulerTaskParent* const parent_;
  const FiredSchedule fired_;
  std::atomic<bool> armed_{false};
};

}  // namespace zun::scheduler
