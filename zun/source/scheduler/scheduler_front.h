// The scheduler front (class 0xa762e747): the object hosts create. It owns
// one SchedulerImpl and forwards every call of its faces to it under a
// shutdown guard: a call that arrives once Shutdown has begun answers
// 0x8000006A without calling in, and Shutdown waits until every call that is
// inside has returned before it lets the SchedulerImpl go (which stops
// scheduling and saves the schedules). A second Shutdown answers 1.
//
// The front takes no lock of its own: the stop flag and the in-call counter
// are atomics, and the SchedulerImpl serialises what it needs.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"
#include "zun/source/scheduler/scheduler_impl.h"
#include "zun/source/scheduler/schedules/time_source.h"
#include "zun/system/scheduler.h"
#include "zun/system/shutdown.h"

namespace zun::scheduler {

class SchedulerFront final
    : public ServiceObject<SchedulerFront, IScheduler, ISchedulerConstruct, ISchedulerSettings,
                           IScheduleConditions, IShutdown> {
 public:
  static constexpr clsid_t kClassId = class_ids::kScheduler;

  // `time` is the scheduler's clock (tests pass one of their own).
  explicit SchedulerFront(IServiceLocator* locator, TimeSource& time = SystemTimeSource())
      : ServiceObject(locator), time_(time) {}
  ~SchedulerFront();

  // Second construction step (not ISchedulerConstruct's Construct): builds
  // the SchedulerImpl and runs its Init; a failure fails the creation.
  result_t Construct();

  // IScheduler
  result_t AttachReceiver(const ReceiverId& id, IScheduleReceiver* receiver) noexcept override;
  result_t DetachReceiver(const ReceiverId& id) noexcept override;
  result_t GetReceiverIds(std::vector<ReceiverId>* ids) noexcept override;
  result_t GetReceiver(const ReceiverId& id, IScheduleReceiver** receiver) noexcept override;
  result_t SetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                       const AnyObject& schedule) noexcept override;
  result_t RemoveSchedule(const ReceiverId& id, std::uint32_t schedule_id) noexcept override;
  result_t GetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                       AnyObjectPtr* schedule) noexcept override;
  result_t GetSchedules(const ReceiverId& id,
                        std::vector<ScheduleDescriptor>* schedules) noexcept override;
  result_t StartScheduling() noexcept override;
  result_t StopScheduling() noexcept override;
  result_t PumpScheduleEvents() noexcept override;

  // ISchedulerConstruct
  result_t Construct(const SchedulerSettings* settings) noexcept override;

  // ISchedulerSettings
  result_t SetSettings(const SchedulerSettings* settings) noexcept override;
  result_t GetSettings(SchedulerSettings* settings) noexcept override;

  // IScheduleConditions
  result_t AdjustTimeToConditions(const ScheduleConditions* conditions, DateTime time,
                                  DateTime* adjusted) noexcept override;

  // IShutdown: 0 once every call inside has returned and the SchedulerImpl
  // has gone; 1 when shutdown was requested before; 0x8000006A, changing
  // nothing, when called on a thread that is inside a call of this front
  // (it would wait for itself) or inside one of its receiver calls.
  result_t Shutdown() noexcept override;

 private:
  // Runs `call` on the SchedulerImpl unless shutdown has begun.
  template <class F>
  result_t Forward(F&& call) noexcept;
  bool CalledFromInside() const noexcept;

  TimeSource& time_;
  std::atomic<std::uint32_t> stop_{0};
  std::atomic<std::uint32_t> in_calls_{0};
  // Written only before the first call and after the last one has left.
  InterfacePtr<SchedulerImpl> impl_;
  // The same object for identity only: read by Shutdown on any thread.
  const SchedulerImpl* impl_identity_ = nullptr;
};

}  // namespace zun::scheduler
