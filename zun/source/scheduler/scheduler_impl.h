// SchedulerImpl: the scheduler service behind the scheduler front. It fires
// the schedules of its schedule set at their times and delivers each firing
// to the receiver attached under the schedule's receiver id.
//
// Timing: one timer registration for the nearest fire time (at least 100 ms,
// at most 0xFFFFFFFF ms ahead), armed only between StartScheduling and
// StopScheduling; before that a change that makes a schedule due pumps at
// once on the calling thread. A pump delivers on its own thread one record
// after the other, or, in the asynchronous mode, queues one callback task
// per record on a ThreadPool1 of the scheduler's own (at most 64 threads).
// The schedules are saved to the host's persistent storage at most once a
// minute after changes and when the scheduler goes.
//
// Locks nest as pump lock, state lock, the set's lock, the receivers' lock;
// the pool lock is never held together with the state lock. All three of
// ours are recursive critical sections.
//
// Built by the scheduler front through the locator's allocator; its last
// Release stops scheduling and saves (FinalRelease) before it is destroyed.
// It answers no interface query but id 0: it is reached only through the
// front. Every operation is noexcept and answers exceptions as result codes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sync/critical_section.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"
#include "zun/source/scheduler/scheduler_tasks.h"
#include "zun/source/scheduler/schedules/time_source.h"
#include "zun/source/scheduler/set/receiver_map.h"
#include "zun/source/scheduler/set/schedule_set.h"
#include "zun/system/scheduler.h"
#include "zun/system/threads.h"
#include "zun/system/timer.h"

namespace zun::scheduler {

class SchedulerImpl final : public ServiceObject<SchedulerImpl, IObject>,
                            private SchedulerTaskParent {
 public:
  // 100 ns units.
  static constexpr DateTime kSaveInterval = 600'000'000;       // 60 s
  static constexpr DateTime kShortestWait = 1'000'000;         // 100 ms
  static constexpr std::uint64_t kLongestWaitMs = 0xFFFFFFFF;  // the timer's 32-bit duration
  // Nested pumps on one thread (a pump whose deliveries make more schedules
  // due at once, or a receiver that pumps): deeper ones answer 0 at once.
  static constexpr int kMaxPumpNesting = 8;

  // `time` is the clock of the schedule set and of every "now" here.
  explicit SchedulerImpl(IServiceLocator* locator, TimeSource& time = SystemTimeSource());
  ~SchedulerImpl();

  // Gets the persistent storage and the storage serializer, makes the timer
  // task and loads the schedules (an empty storage is no failure).
  result_t Init() noexcept;

  // ISchedulerConstruct, ISchedulerSettings. Null settings: 0x80000046.
  result_t Construct(const SchedulerSettings* settings) noexcept;
  result_t SetSettings(const SchedulerSettings* settings) noexcept;
  result_t GetSettings(SchedulerSettings* settings) noexcept;

  // IScheduler.
  result_t AttachReceiver(const ReceiverId& id, IScheduleReceiver* receiver) noexcept;
  result_t DetachReceiver(const ReceiverId& id) noexcept;
  result_t GetReceiverIds(std::vector<ReceiverId>* ids) noexcept;
  result_t GetReceiver(const ReceiverId& id, IScheduleReceiver** receiver) noexcept;
  result_t SetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                       const AnyObject& schedule) noexcept;
  result_t RemoveSchedule(const ReceiverId& id, std::uint32_t schedule_id) noexcept;
  result_t GetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                       AnyObjectPtr* schedule) noexcept;
  result_t GetSchedules(const ReceiverId& id, std::vector<ScheduleDescriptor>* schedules) noexcept;
  result_t StartScheduling() noexcept;
  result_t StopScheduling() noexcept;
  result_t PumpScheduleEvents() noexcept;

  // IScheduleConditions.
  result_t AdjustTimeToConditions(const ScheduleConditions* conditions, DateTime time,
                                  DateTime* adjusted) noexcept;

  // Whether the calling thread is inside a receiver call of `scheduler` (on
  // a caller's, the timer's or the pool's thread): the scheduler must not be
  // let go from there. `scheduler` is only compared, never used.
  static bool DeliversOnCallingThread(const SchedulerImpl* scheduler) noexcept;

 private:
  // SchedulerTaskParent.
  result_t ProcessSchedule(const FiredSchedule& fired) noexcept override;
  void ProcessEventsByTimer() noexcept override;
  void ScheduleNotDelivered(const FiredSchedule& fired) noexcept override;

  void FinalRelease() noexcept;

  result_t Reschedule(bool allow_pump);
  // State lock held.
  result_t ArmTimer();
  result_t PumpSynchronously();
  result_t PumpAsynchronously();
  result_t CreateThreadPool();
  result_t AddCallbackTask(IThreadPool1* pool, const FiredSchedule& fired);
  // Books the delivery: done and the receiver called, or failed when the
  // receiver is not attached.
  void Deliver(const FiredSchedule& fired);
  // ScheduleFailed that never throws.
  void BookFailed(std::uint32_t entry_index) noexcept;
  void PeriodicSave();
  void SaveSchedules();
  DateTime Now() const noexcept { return time_.Now(); }

  TimeSource& time_;
  // Declared before the pool, the timer task and the timer, so that they
  // go first: a task they drop may still book its delivery in the set.
  ScheduleSet schedules_;
  ReceiverMap receivers_;

  platform::CriticalSection state_lock_;
  bool started_ = false;
  bool timer_armed_ = false;
  bool async_ = false;
  DateTime next_fire_time_ = kInvalidDateTime;
  DateTime next_save_time_;
  InterfacePtr<ITimer> timer_;
  InterfacePtr<SchedulerTimerTask> timer_task_;

  platform::CriticalSection pool_lock_;
  InterfacePtr<IThreadPool1> thread_pool_;

  platform::CriticalSection pump_lock_;
  int pump_depth_ = 0;  // changed only by the pump lock's holder
};

}  // namespace zun::scheduler
