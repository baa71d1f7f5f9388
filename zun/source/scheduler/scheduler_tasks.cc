/*
 * Carries timer and pool calls back into the scheduler and stops exceptions at the task boundary;
 * an armed flag sees to it that a queued delivery is either run or booked as failed, not both.
 */
#include "zun/source/scheduler/scheduler_tasks.h"

#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::scheduler {
namespace {

constexpr const char kExceptionPrefix[] = "excp\tException in component method: ";

}  // namespace

void SchedulerTimerTask::Run(void*) noexcept {
  try {
    ZUN_TRACE_DETAIL(tracer()) << "sched\tzun::scheduler::SchedulerTimerTask::Run";
    if (!parent_) {
      ZUN_TRACE_ERROR(tracer())
          << "sched\tImpossible: parent is not set in scheduler event processing task - so it's "
             "aborted.";
      return;
    }
    parent_->ProcessEventsByTimer();
    ZUN_TRACE_DETAIL(tracer()) << "sched\tzun::scheduler::SchedulerTimerTask::Run exit";
  } catch (...) {
    ResultFromCaughtException(tracer(), kExceptionPrefix);
  }
}

SchedulerCallbackTask::~SchedulerCallbackTask() {
  if (armed_.exchange(false, std::memory_order_acq_rel) && parent_)
    parent_->ScheduleNotDelivered(fired_);
}

void SchedulerCallbackTask::Run(void*) noexcept {
  // Disarmed before the delivery starts, so that once Run is entered the destructor no longer
  // books the record as failed, even when the parent's call returns an error.
  armed_.store(false, std::memory_order_release);
  try {
    if (!parent_) {
      ZUN_TRACE_ERROR(tracer()) << "sched\tImpossible: parent is not set in scheduler task - skip";
      return;
    }
    parent_->ProcessSchedule(fired_);
  } catch (...) {
    ResultFromCaughtException(tracer(), kExceptionPrefix);
  }
}

}  // namespace zun::scheduler
