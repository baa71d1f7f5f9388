/*
 * Stores receivers and their schedules, waits for the nearest fire time and calls the receiver
 * when it comes. A change to either set ends in Reschedule, which arms the timer when scheduling
 * is started and otherwise may pump due schedules on the calling thread. A timer run enters at
 * ProcessEventsByTimer, and the pump then delivers in place or queues pool tasks that come back
 * through ProcessSchedule. state_lock_ guards the settings and timer state, pool_lock_ the pool
 * pointer, and pump_lock_ lets one thread pump at a time. Init has to succeed first, because the
 * timer task is made there.
 */
#include "zun/source/scheduler/scheduler_impl.h"

#include <utility>

#include "zun/data_storage/storage_serializer.h"
#include "zun/rtl/check_trace.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/source/scheduler/schedules/fire_time.h"
#include "zun/source/scheduler/schedules/schedule_text.h"
#include "zun/source/system/threads/threads_factory.h"

namespace zun::scheduler {
namespace {

constexpr const char kExceptionPrefix[] = "excp\tException in component method: ";
constexpr const char kClass[] = "zun::scheduler::SchedulerImpl::";

constexpr ThreadPoolParams kPoolParams{/*MinimumThreads=*/0,
                                       /*MaximumThreads=*/64,
                                       /*DefaultThreadPriority=*/0,
                                       /*AllowTerminating=*/false,
                                       /*TerminateTimeout=*/0,
                                       /*YieldTimeout=*/0,
                                       /*TasksQueueMaxLen=*/0x1000000,
                                       /*MaxIdleTimeout=*/0};

// Holds a critical section entered elsewhere until the end of the scope.
class LeaveOnExit {
 public:
  explicit LeaveOnExit(platform::CriticalSection& section) noexcept : section_(section) {}
  ~LeaveOnExit() { section_.Leave(); }
  LeaveOnExit(const LeaveOnExit&) = delete;
  LeaveOnExit& operator=(const LeaveOnExit&) = delete;

 private:
  platform::CriticalSection& section_;
};

// The receiver calls that run on this thread, innermost first.
struct DeliveryFrame {
  // Frames live on the stack of Deliver and link outward, so nested deliveries, also of different
  // schedulers, form a list without allocation.
  const SchedulerImpl* scheduler;
  const DeliveryFrame* outer;
};
thread_local const DeliveryFrame* t_deliveries = nullptr;

// A lookup that succeeds but yields a null pointer is turned into kNoInterface, so callers may use
// the pointer after checking nothing but the result.
template <class I>
result_t GetService(IServiceLocator* locator, InterfacePtr<I>& out) noexcept {
  const result_t r = locator->GetInterface(I::kIid, 0, out.OutVoid());
  if (Failed(r)) return r;
  return out ? results::kOk : results::kNoInterface;
}

}  // namespace

#define ZUN_SCHED_TRACE(level) ZUN_TRACE(tracer(), level) << "sched\t"

SchedulerImpl::SchedulerImpl(IServiceLocator* locator, TimeSource& time)
    : ServiceObject(locator),
      time_(time),
      schedules_(tracer(), allocator(), time),
      receivers_(tracer()),
      next_save_time_(time.Now() + kSaveInterval) {
  ZUN_SCHED_TRACE(trace_level::kDetail) << kClass << "SchedulerImpl";
}

SchedulerImpl::~SchedulerImpl() { FinalRelease(); }

// Storage and serializer are held only for this load; SaveSchedules asks the locator for them
// again. The timer task is made before the load, so after a successful Init ArmTimer has a task to
// set.
result_t SchedulerImpl::Init() noexcept {
  return Guarded(tracer(), nullptr, [&] {
    InterfacePtr<IPersistentStorage> storage;
    if (const result_t r = GetService(locator(), storage); Failed(r)) {
      ZUN_TRACE_CHECK_FAILURE(tracer(), "GetInterface(GetServiceLocator(), storage.Ref())", r,
                              "Cannot get IPersistentStorage interface");
      return r;
    }
    InterfacePtr<data_storage::IStorageSerializer> serializer;
    if (const result_t r = GetService(locator(), serializer); Failed(r)) {
      ZUN_TRACE_CHECK_FAILURE(tracer(), "GetInterface(GetServiceLocator(), serialize.Ref())", r,
                              "Cannot get IStorageSerializer interface");
      return r;
    }
    SchedulerTimerTask* task = nullptr;
    if (Failed(CreateObject(locator(), &task, static_cast<SchedulerTaskParent*>(this)))) {
      ZUN_TRACE_CHECK_FAILURE(tracer(), "!!m_timerTask ? zun::sOk : zun::eOutOfMemory",
                              results::kOutOfMemory, "Cannot create SchedulerTimerTask instance");
      return results::kOutOfMemory;
    }
    timer_task_ = InterfacePtr<SchedulerTimerTask>::Adopt(task);
    const result_t r = schedules_.LoadFromStorage(storage.get(), serializer.get());
    // kNotFound is accepted as a start without stored schedules. Any other failure fails Init, so
    // the scheduler does not go on with a set it could not read.
    if (Failed(r) && r != results::kNotFound) {
      TraceCheckFailure(tracer(), __FILE__, __LINE__,
                        "m_schedules.LoadFromStorage(storage, serialize)",
                        "((ZUN_SUCCEEDED(_result)) || (eNotFound == _result ))", r,
                        "Cannot load schedules from persistent storage");
      return r;
    }
    return results::kOk;
  });
}

result_t SchedulerImpl::Construct(const SchedulerSettings* settings) noexcept {
  if (!settings) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    const bool async = settings->asyncConcurrentSchedulesProcessing;
    ZUN_SCHED_TRACE(trace_level::kLifecycle)
        << kClass << "Construct: async=" << std::uint32_t{async ? 1u : 0u};
    // async_ is set before Reschedule so that schedules already due are pumped in the chosen mode.
    // Reschedule and the pump enter state_lock_ again on this thread, so the section must allow
    // repeated entry by its owner.
    platform::CriticalSectionLock lock(state_lock_);
    async_ = async;
    // Schedules loaded already due are delivered here.
    Reschedule(true);
    return results::kOk;
  });
}

result_t SchedulerImpl::SetSettings(const SchedulerSettings* settings) noexcept {
  if (!settings) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    const bool async = settings->asyncConcurrentSchedulesProcessing;
    ZUN_SCHED_TRACE(trace_level::kLifecycle)
        << kClass << "SetSettings: async=" << std::uint32_t{async ? 1u : 0u};
    platform::CriticalSectionLock lock(state_lock_);
    async_ = async;
    return results::kOk;
  });
}

result_t SchedulerImpl::GetSettings(SchedulerSettings* settings) noexcept {
  if (!settings) return results::kInvalidArgument;
  platform::CriticalSectionLock lock(state_lock_);
  settings->asyncConcurrentSchedulesProcessing = async_;
  return results::kOk;
}

result_t SchedulerImpl::AttachReceiver(const ReceiverId& id, IScheduleReceiver* receiver) noexcept {
  if (!receiver) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] {
    if (const result_t r = receivers_.AttachReceiver(id, receiver); Failed(r)) {
      ZUN_TRACE_CHECK_FAILURE(tracer(), "m_receivers.AttachReceiver(receiverId, receiver)", r,
                              nullptr);
      return r;
    }
    // The receiver is attached before this point because Reschedule may pump right away, and
    // Deliver books a failure when it finds no receiver for the id.
    schedules_.ReEnableSchedules(id);
    return Reschedule(true);
  });
}

// The receiver's schedules stay stored. One that is delivered while no receiver is attached is
// booked as failed by Deliver; a later AttachReceiver re-enables the schedules of the id.
result_t SchedulerImpl::DetachReceiver(const ReceiverId& id) noexcept {
  return Guarded(tracer(), nullptr, [&] {
    if (const result_t r = receivers_.DetachReceiver(id); Failed(r)) {
      ZUN_TRACE_CHECK_FAILURE(tracer(), "m_receivers.DetachReceiver(receiverId)", r, nullptr);
      return r;
    }
    return Reschedule(true);
  });
}

result_t SchedulerImpl::GetReceiverIds(std::vector<ReceiverId>* ids) noexcept {
  if (!ids) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] { return receivers_.GetReceiverIds(ids); });
}

result_t SchedulerImpl::GetReceiver(const ReceiverId& id, IScheduleReceiver** receiver) noexcept {
  if (!receiver) return results::kInvalidArgument;
  *receiver = nullptr;
  return Guarded(tracer(), nullptr, [&] { return receivers_.GetReceiver(id, receiver); });
}

result_t SchedulerImpl::SetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                                    const AnyObject& schedule) noexcept {
  return Guarded(tracer(), nullptr, [&] {
    if (const result_t r = schedules_.SetSchedule(id, schedule_id, schedule); Failed(r)) {
      ZUN_TRACE_CHECK_FAILURE(tracer(), "m_schedules.SetSchedule(receiverId, scheduleId, schedule)",
                              r, nullptr);
      return r;
    }
    // The schedule is already stored at this point, so an error returned from here comes from
    // pumping or from arming the timer and does not undo the change.
    return Reschedule(true);
  });
}

result_t SchedulerImpl::RemoveSchedule(const ReceiverId& id, std::uint32_t schedule_id) noexcept {
  return Guarded(tracer(), nullptr, [&] {
    if (const result_t r = schedules_.RemoveSchedule(id, schedule_id); Failed(r)) {
      ZUN_TRACE_CHECK_FAILURE(tracer(), "m_schedules.RemoveSchedule(receiverId, scheduleId)", r,
                              nullptr);
      return r;
    }
    return Reschedule(true);
  });
}

result_t SchedulerImpl::GetSchedule(const ReceiverId& id, std::uint32_t schedule_id,
                                    AnyObjectPtr* schedule) noexcept {
  if (!schedule) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr,
                 [&] { return schedules_.GetSchedule(id, schedule_id, schedule); });
}

result_t SchedulerImpl::GetSchedules(const ReceiverId& id,
                                     std::vector<ScheduleDescriptor>* schedules) noexcept {
  if (!schedules) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr, [&] { return schedules_.GetSchedules(id, schedules); });
}

result_t SchedulerImpl::AdjustTimeToConditions(const ScheduleConditions* conditions, DateTime time,
                                               DateTime* adjusted) noexcept {
  if (!conditions || !adjusted) return results::kInvalidArgument;
  return Guarded(tracer(), nullptr,
                 [&] { return scheduler::AdjustTimeToConditions(*conditions, time, adjusted); });
}

// Calls Reschedule without leave to pump: due schedules go out from the timer run after the
// shortest wait, not on the caller's thread. On a first start arming is attempted even if the
// nearest time has not changed, because timer_armed_ is still false.
result_t SchedulerImpl::StartScheduling() noexcept {
  return Guarded(tracer(), nullptr, [&] {
    ZUN_SCHED_TRACE(trace_level::kLifecycle) << kClass << "StartScheduling";
    {
      platform::CriticalSectionLock lock(state_lock_);
      started_ = true;
    }
    return Reschedule(false);
  });
}

// Stops in order: clear started_ so that nothing arms again, then end the timer task, then the
// pool tasks. The timer goes first because its pump may still queue work in the pool. The pool
// itself is kept for a later start.
result_t SchedulerImpl::StopScheduling() noexcept {
  return Guarded(tracer(), nullptr, [&] {
    ZUN_SCHED_TRACE(trace_level::kLifecycle) << kClass << "StopScheduling";
    InterfacePtr<ITimer> timer;
    {
      platform::CriticalSectionLock lock(state_lock_);
      started_ = false;
      timer = timer_;
    }
    if (timer) {
      // Outside the state lock: a running timer task finishes its pump, whose
      // rescheduling takes the lock and, seeing started cleared, arms nothing.
      timer->CancelAndWait(timer_task_.get());
      platform::CriticalSectionLock lock(state_lock_);
      timer_armed_ = false;
    }
    InterfacePtr<IThreadPool1> pool;
    {
      platform::CriticalSectionLock lock(pool_lock_);
      pool = thread_pool_;
    }
    if (!pool) {
      ZUN_SCHED_TRACE(trace_level::kLifecycle)
          << kClass << "StopScheduling: thread pool is not initialized, returning";
      return results::kOk;
    }
    if (const result_t r = pool->CancelAllTasks(); Failed(r)) {
      ZUN_SCHED_TRACE(trace_level::kNotice)
          << kClass << "StopScheduling: m_threadPool->CancelAllTasks() failed, res = " << r;
    }
    if (const result_t r = pool->WaitForAllTasks(); Failed(r)) {
      ZUN_SCHED_TRACE(trace_level::kNotice)
          << kClass << "StopScheduling: m_threadPool->WaitForAllTasks() failed, res = " << r;
    }
    return results::kOk;
  });
}

result_t SchedulerImpl::PumpScheduleEvents() noexcept {
  return Guarded(tracer(), nullptr, [&] {
    ZUN_SCHED_TRACE(trace_level::kLifecycle) << kClass << "PumpScheduleEvents try to enter";
    // Only tried: the pump that holds it reschedules when it ends.
    if (!pump_lock_.TryEnter()) return results::kOk;
    LeaveOnExit leave(pump_lock_);
    // TryEnter succeeds again on the thread that already holds the lock, so a receiver that
    // changes a schedule during its delivery can come back here through Reschedule. The depth
    // limit ends such a chain; at the limit the pump answers kOk and delivers nothing.
    if (pump_depth_ >= kMaxPumpNesting) return results::kOk;
    ++pump_depth_;
    // Declared after leave and so destroyed before it: the depth drops while pump_lock_, which
    // guards pump_depth_, is still held.
    struct DepthGuard {
      int& depth;
      ~DepthGuard() { --depth; }
    } depth_guard{pump_depth_};

    ZUN_SCHED_TRACE(trace_level::kLifecycle) << kClass << "PumpScheduleEvents";
    bool async;
    {
      platform::CriticalSectionLock lock(state_lock_);
      async = async_;
    }
    const result_t r = async ? PumpAsynchronously() : PumpSynchronously();
    // Runs even when the pump failed. After a timer run timer_armed_ is false, so this sets the
    // timer for the next firing; its own result is dropped in favour of the pump's.
    Reschedule(true);
    return r;
  });
}

// Decides under state_lock_ but leaves its own hold on it before acting, since a pump calls
// receivers. arm and due exclude each other, so the result of ArmTimer never hides that of a pump.
// Callers pass allow_pump as false where their thread must not start a pump from here.
result_t SchedulerImpl::Reschedule(bool allow_pump) {
  bool arm = false;
  bool due = false;
  {
    platform::CriticalSectionLock lock(state_lock_);
    DateTime nearest = kInvalidDateTime;
    schedules_.GetNearestFireTime(&nearest);
    // Example while started: with next_fire_time_ 500 and a new nearest of 300, 300 is stored and
    // the timer is set anew; with 500 again and an armed timer nothing is armed. When not started,
    // a new nearest of 300 at time 400 is due and is pumped if allowed.
    if (nearest != next_fire_time_) {
      next_fire_time_ = nearest;
      if (started_)
        arm = true;
      else if (nearest <= Now())
        due = true;
    } else if (started_ && !timer_armed_) {
      // The time is the same, but no timer is waiting for it: it has run or was cancelled, setting
      // it failed, or scheduling has just started.
      arm = true;
    }
  }
  result_t r = results::kOk;
  if (due && allow_pump) r = PumpScheduleEvents();
  PeriodicSave();
  if (!arm) return r;
  platform::CriticalSectionLock lock(state_lock_);
  return ArmTimer();
}

// Call with state_lock_ held. The timer is set from next_fire_time_ as it is now, so a value
// stored by another thread since the decision is used too. timer_armed_ becomes true only after
// Set succeeds, so a later Reschedule tries again after a failure.
result_t SchedulerImpl::ArmTimer() {
  // A rescheduling that decided to arm before StopScheduling took the lock
  // must not arm after it: the timer would run the task of a scheduler that
  // has stopped, or is gone.
  if (!started_) return results::kOk;
  if (timer_armed_) {
    timer_->Cancel(timer_task_.get());
    timer_armed_ = false;
  } else if (!timer_) {
    if (const result_t r = GetService(locator(), timer_); Failed(r)) {
      ZUN_TRACE_CHECK_FAILURE(tracer(), "GetInterface(GetServiceLocator(), m_timer.Ref())", r,
                              "Cannot get ITimer interface");
      return r;
    }
  }
  if (next_fire_time_ == kInvalidDateTime) {
    ZUN_SCHED_TRACE(trace_level::kLifecycle) << "No next fire time - timer is not set";
    return results::kOk;
  }
  const DateTime now = Now();
  DateTime wait = next_fire_time_ > now ? next_fire_time_ - now : 0;
  if (wait < kShortestWait) wait = kShortestWait;
  // Rounded up: a timer that ran a fraction of a millisecond early would
  // find nothing due and wait the shortest wait again.
  std::uint64_t wait_ms = wait / 10'000 + (wait % 10'000 != 0 ? 1 : 0);
  // Times count 10,000 units to the millisecond: a wait of 1,234,567, if above the shortest, gives
  // 123 plus 1 for the remainder, 124 ms. After a wait cut to kLongestWaitMs the timer wakes
  // early; the pump finds nothing due, and Reschedule, seeing the timer unarmed, sets it for the
  // rest.
  if (wait_ms > kLongestWaitMs) wait_ms = kLongestWaitMs;
  if (const result_t r = timer_->Set(timer_task_.get(), static_cast<duration_t>(wait_ms));
      Failed(r)) {
    ZUN_TRACE_CHECK_FAILURE(tracer(),
                            "m_timer->Set(m_timerTask, static_cast<duration_t>(waitInMs))", r,
                            "Cannot set timer");
    return r;
  }
  timer_armed_ = true;
  return results::kOk;
}

void SchedulerImpl::ProcessEventsByTimer() noexcept {
  // A receiver may let go of the last reference to the scheduler inside its
  // delivery: the scheduler stays until this run is over, and then goes
  // (stopping and saving) on this thread.
  const InterfacePtr<SchedulerImpl> keep(this);
  try {
    ZUN_SCHED_TRACE(trace_level::kDetail) << kClass << "ProcessEventsByTimer";
    {
      platform::CriticalSectionLock lock(state_lock_);
      if (timer_) timer_->Cancel(timer_task_.get());
      // This setting is used up. The flag is cleared before the pump so that the Reschedule at its
      // end sees that nothing is armed.
      timer_armed_ = false;
    }
    PumpScheduleEvents();
    // Needed although the pump reschedules too: if another thread holds pump_lock_, the pump
    // returns at once without arming the timer. With the timer already set for the nearest time,
    // this arms nothing.
    Reschedule(false);
  } catch (...) {
    ResultFromCaughtException(tracer(), kExceptionPrefix);
  }
}

result_t SchedulerImpl::PumpSynchronously() {
  std::vector<FiredSchedule> fired;
  if (const result_t r = schedules_.GetFiredSchedules(Now(), &fired); Failed(r)) {
    ZUN_TRACE_CHECK_FAILURE(
        tracer(), "m_schedules.GetFiredSchedules(DateTime::Current(), schedules)", r, nullptr);
    return r;
  }
  {
    platform::CriticalSectionLock lock(state_lock_);
    schedules_.GetNearestFireTime(&next_fire_time_);
  }
  for (std::size_t i = 0; i < fired.size(); ++i) {
    try {
      // Conditions are checked against a fresh Now() for each record, since the deliveries before
      // it may have taken time.
      if (schedules_.CheckFiredScheduleConditions(fired[i].entry_index, Now()) == results::kOk)
        Deliver(fired[i]);
      else
        schedules_.ScheduleFailed(fired[i].entry_index, receivers_);
    } catch (...) {
      // Every handed-out record is booked, or it would never be handed out
      // again.
      ResultFromCaughtException(tracer(), kExceptionPrefix);
      BookFailed(fired[i].entry_index);
    }
  }
  return results::kOk;
}

result_t SchedulerImpl::PumpAsynchronously() {
  std::vector<FiredSchedule> fired;
  if (const result_t r = schedules_.GetFiredSchedules(Now(), &fired); Failed(r)) {
    ZUN_TRACE_CHECK_FAILURE(
        tracer(), "m_schedules.GetFiredSchedules(DateTime::Current(), schedules)", r, nullptr);
    return r;
  }
  InterfacePtr<IThreadPool1> pool;
  result_t created = results::kOk;
  {
    // Held over the check and the creation, so that StopScheduling reads either no pool or a fully
    // initialised one.
    platform::CriticalSectionLock lock(pool_lock_);
    if (!thread_pool_) created = CreateThreadPool();
    pool = thread_pool_;
  }
  if (Failed(created)) {
    ZUN_TRACE_CHECK_FAILURE(
        tracer(), "res", created,
        "sched\tzun::scheduler::SchedulerImpl::PumpScheduleEventsAsync: CreateThreadPool() failed");
    // GetFiredSchedules has already handed these records out, so each has to be booked although
    // nothing was queued.
    for (const FiredSchedule& f : fired) BookFailed(f.entry_index);
    return created;
  }
  platform::CriticalSectionLock lock(state_lock_);
  schedules_.GetNearestFireTime(&next_fire_time_);
  for (const FiredSchedule& f : fired) {
    result_t r;
    try {
      r = AddCallbackTask(pool.get(), f);
    } catch (...) {
      r = ResultFromCaughtException(tracer(), kExceptionPrefix);
    }
    if (Failed(r)) BookFailed(f.entry_index);
  }
  // Read again because bookings made during the loop, by BookFailed or by tasks already running,
  // may have moved the nearest time.
  schedules_.GetNearestFireTime(&next_fire_time_);
  return results::kOk;
}

// Call with pool_lock_ held. thread_pool_ is assigned only after Init succeeds, so a failed
// attempt leaves it null and the next asynchronous pump tries again.
result_t SchedulerImpl::CreateThreadPool() {
  IObjectFactory* factory = nullptr;
  result_t res = services::GetThreadsFactory(class_ids::kThreadPool1, &factory);
  if (Failed(res)) {
    ZUN_TRACE_CHECK_FAILURE(tracer(), "res", res, "failed to get ThreadPool1 factory");
    return res;
  }
  InterfacePtr<IThreadPool1> pool;
  res = factory->CreateInstance(locator(), IThreadPool1::kIid, pool.OutVoid());
  if (Succeeded(res) && !pool) res = results::kNoInterface;
  if (Failed(res)) {
    ZUN_TRACE_CHECK_FAILURE(tracer(), "res", res, "failed to create ThreadPool1 instance");
    return res;
  }
  InterfacePtr<IThreadPool1Construct> construct;
  res = pool.As(construct);
  if (Failed(res)) {
    ZUN_TRACE_CHECK_FAILURE(tracer(), "res", res,
                            "failed to query IThreadPool1Construct interface");
    return res;
  }
  res = construct->Init(&kPoolParams);
  if (Failed(res)) {
    ZUN_TRACE_CHECK_FAILURE(tracer(), "res", res, "failed to initialize ThreadPool1 instance");
    return res;
  }
  thread_pool_ = std::move(pool);
  return results::kOk;
}

result_t SchedulerImpl::AddCallbackTask(IThreadPool1* pool, const FiredSchedule& fired) {
  SchedulerCallbackTask* made = nullptr;
  if (const result_t r =
          CreateObject(locator(), &made, static_cast<SchedulerTaskParent*>(this), fired);
      Failed(r)) {
    ZUN_TRACE_CHECK_FAILURE(tracer(), "!!task ? zun::sOk : zun::eOutOfMemory", r,
                            "Cannot create SchedulerCallbackTask instance");
    return r;
  }
  // The pool keeps its own reference.
  const auto task = InterfacePtr<SchedulerCallbackTask>::Adopt(made);
  // Armed before AddTask because the pool may start the task on another thread before that call
  // returns. If adding fails, the task is disarmed and the caller books the record through
  // BookFailed.
  task->Arm();
  if (const result_t r = pool->AddTask(task.get(), 0); Failed(r)) {
    task->Disarm();
    ZUN_TRACE_CHECK_FAILURE(tracer(), "pool->AddTask(task)", r,
                            "Cannot add task to the thread pool");
    return r;
  }
  return results::kOk;
}

result_t SchedulerImpl::ProcessSchedule(const FiredSchedule& fired) noexcept {
  // A receiver may let go of the last reference to the scheduler inside its
  // delivery: the scheduler stays until this run is over, and then goes
  // (stopping and saving) on this thread.
  const InterfacePtr<SchedulerImpl> keep(this);
  try {
    ZUN_SCHED_TRACE(trace_level::kDetail)
        << kClass << "ProcessSchedule: schedule " << ReceiverIdText(fired.receiver) << "."
        << fired.schedule_id;
    Deliver(fired);
    // No pump is started from here: the booking in Deliver may have given a new nearest time, and
    // only the timer needs to follow it.
    return Reschedule(false);
  } catch (...) {
    return ResultFromCaughtException(tracer(), kExceptionPrefix);
  }
}

void SchedulerImpl::ScheduleNotDelivered(const FiredSchedule& fired) noexcept {
  // A dropped task is no failed delivery: it uses up no execution.
  try {
    schedules_.ScheduleNotDelivered(fired.entry_index);
  } catch (...) {
    ResultFromCaughtException(tracer(), kExceptionPrefix);
  }
}

void SchedulerImpl::Deliver(const FiredSchedule& fired) {
  InterfacePtr<IScheduleReceiver> receiver;
  // Set just before either booking call, so the catch below books a failure only if the exception
  // came earlier, for example out of GetReceiver. Without it, a throw from ScheduleDone would be
  // followed here by a failed booking for the same firing.
  bool booked = false;
  try {
    if (Failed(receivers_.GetReceiver(fired.receiver, receiver.Out())) || !receiver) {
      booked = true;
      schedules_.ScheduleFailed(fired.entry_index, receivers_);
      return;
    }
    // Booked before the call: a slow receiver does not hold up the next
    // firing in the asynchronous mode.
    booked = true;
    schedules_.ScheduleDone(fired.entry_index, Now());
  } catch (...) {
    if (!booked) BookFailed(fired.entry_index);
    throw;
  }
  const DeliveryFrame frame{this, t_deliveries};
  t_deliveries = &frame;
  struct Pop {
    const DeliveryFrame* outer;
    ~Pop() { t_deliveries = outer; }
  } pop{frame.outer};
  // The firing is already booked as done, so an error returned by the receiver is only traced and
  // causes no failed booking.
  if (const result_t r = receiver->ProcessScheduleEvent(fired.schedule_id); Failed(r)) {
    ZUN_SCHED_TRACE(trace_level::kLifecycle)
        << "schedule " << ReceiverIdText(fired.receiver) << "." << fired.schedule_id
        << " processing returns error " << Hex(static_cast<std::uint32_t>(r));
  }
}

// Compares addresses and does not dereference the argument, so it may be null, which matches no
// frame. The list is walked outward because the scheduler may be in an outer delivery with another
// scheduler's nested inside.
bool SchedulerImpl::DeliversOnCallingThread(const SchedulerImpl* scheduler) noexcept {
  for (const DeliveryFrame* frame = t_deliveries; frame; frame = frame->outer) {
    if (frame->scheduler == scheduler) return true;
  }
  return false;
}

void SchedulerImpl::BookFailed(std::uint32_t entry_index) noexcept {
  try {
    schedules_.ScheduleFailed(entry_index, receivers_);
  } catch (...) {
    ResultFromCaughtException(tracer(), kExceptionPrefix);
  }
}

// No timer of its own drives this; it runs with Reschedule. A change made inside the interval
// stays in memory until a later Reschedule or until FinalRelease.
void SchedulerImpl::PeriodicSave() {
  if (!schedules_.IsModified()) return;
  {
    platform::CriticalSectionLock lock(state_lock_);
    const DateTime now = Now();
    if (next_save_time_ > now) return;
    // Moved on before the save, so other threads do not start a second one meanwhile; after a save
    // that fails, PeriodicSave does not try again before the next interval.
    next_save_time_ = now + kSaveInterval;
  }
  SaveSchedules();
}

void SchedulerImpl::SaveSchedules() {
  InterfacePtr<IPersistentStorage> storage;
  if (const result_t r = GetService(locator(), storage); Failed(r)) {
    ZUN_TRACE_CHECK_FAILURE(tracer(), "GetInterface(GetServiceLocator(), storage.Ref())", r,
                            "Cannot get IPersistentStorage interface");
    return;
  }
  InterfacePtr<data_storage::IStorageSerializer> serializer;
  if (const result_t r = GetService(locator(), serializer); Failed(r)) {
    ZUN_TRACE_CHECK_FAILURE(tracer(), "GetInterface(GetServiceLocator(), serialize.Ref())", r,
                            "Cannot get IStorageSerializer interface");
    return;
  }
  if (const result_t r = schedules_.SaveToStorage(storage.get(), serializer.get()); Failed(r)) {
    ZUN_TRACE_CHECK_FAILURE(tracer(), "m_schedules.SaveToStorage(storage, serialize)", r,
                            "Cannot save schedules to persistent storage");
  }
}

void SchedulerImpl::FinalRelease() noexcept {
  try {
    ZUN_SCHED_TRACE(trace_level::kDetail) << kClass << "FinalRelease";
    // Waits for a running pump; a pump that tries meanwhile gives up at once.
    platform::CriticalSectionLock pump(pump_lock_);
    // Stop first, then save, so that bookings made by tasks that were still running reach the
    // storage. The save is attempted whether or not the schedules were modified.
    StopScheduling();
    SaveSchedules();
    ZUN_SCHED_TRACE(trace_level::kDetail) << kClass << "FinalRelease exit";
  } catch (...) {
    // The destructor calls this method, and an exception that escaped from there would end the
    // process.
    ResultFromCaughtException(tracer(), kExceptionPrefix);
  }
}

}  // namespace zun::scheduler
