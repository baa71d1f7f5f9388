#include "zun/source/system/timer/timer.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/thread/spin_pause.h"
#include "platform/thread/timer_slack.h"
#include "platform/time/tick_count.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/win32_result.h"
#include "zun/source/system/threads/context_generator.h"
#include "zun/source/system/threads/thread_pool1.h"
#include "zun/source/system/threads/threads_factory.h"

namespace zun::services {
namespace {

// The schedule counts the clock's nanoseconds, so that a task falls due at
// its delay after the Set, not at a millisecond boundary; delays and traces
// are in the clock's milliseconds.
constexpr std::uint64_t kNsPerMs = platform::MonotonicClock::kNanosecondsPerUnit;
// The longest single wait of the timer thread, in ms.
constexpr std::uint32_t kLongestWait = 0x3FFFFFFE;
// The warmed-up worker gives up its spin this long before the due time, so
// that it is looking for the run when the run is handed over.
constexpr std::uint64_t kWarmUpLeadNs = 5000;
// A wait longer than this first sleeps until kStageLeadNs before its end,
// and wakes a worker of the own pool then. After a long idle a processor
// takes far longer to wake a thread than in a steady run of timers, which
// the spin is measured on; the short second sleep, and the worker's wake-up
// before the due time, then take what they take in such a run.
constexpr std::uint64_t kStageAfterNs = 3000000;
constexpr std::uint64_t kStageLeadNs = 1000000;

// Run on the own pool as the spin begins: it keeps its worker awake until
// shortly before the due time, and the worker then looks for its next task
// a while before it sleeps, so the due run finds a worker awake instead of
// waking one.
class WarmUpTask final : public HeapObject<WarmUpTask, ITask> {
 public:
  explicit WarmUpTask(std::uint64_t until_ns) noexcept : until_ns_(until_ns) {}
  void Run(void*) override {
    while (platform::MonotonicNanoseconds() < until_ns_) platform::SpinPause();
  }

 private:
  const std::uint64_t until_ns_;
};

// A schedule time as traced: the clock's milliseconds.
std::uint64_t Ms(std::uint64_t ns) noexcept {
  return ns == ~std::uint64_t{0} ? ns : ns / kNsPerMs;
}
constexpr std::size_t kTimerThreadStackSize = 1u << 20;

// The private pool of a timer of class 0x002849bc.
constexpr ThreadPoolParams kOwnPoolParams{/*MinimumThreads=*/1,
                                          /*MaximumThreads=*/64,
                                          /*DefaultThreadPriority=*/0,
                                          /*AllowTerminating=*/false,
                                          /*TerminateTimeout=*/0,
                                          /*YieldTimeout=*/0,
                                          /*TasksQueueMaxLen=*/0x1000000,
                                          /*MaxIdleTimeout=*/1000};

}  // namespace

#define ZUN_TIMER_TRACE(level) ZUN_TRACE(tracer(), level) << "zun_tim\t"
#define ZUN_TIMER_COUNTS(c) "count:" << std::uint64_t((c).schedule) << "," << std::uint64_t((c).due)
#define ZUN_TIMER_ID(task) "(" << TraceId(task) << ")"

Timer::Timer(IServiceLocator* locator, PoolSource source, platform::MonotonicClock* clock)
    : ServiceObject(locator),
      clock_(clock),
      pool_source_(source),
      schedule_(StdAllocator<std::pair<const ITask* const, Schedule>>(allocator())),
      due_(StdAllocator<DueKey>(allocator())),
      running_(StdAllocator<Running>(allocator())) {}

result_t Timer::Construct() {
  // The pool comes first, so the thread never sees a timer without one.
  if (pool_source_ == PoolSource::kOwn) {
    CreatePool();
  } else if (const result_t r = locator()->GetInterface(IThreadPool1::kIid, 0, pool_.OutVoid());
             Failed(r) || !pool_) {
    throw GetInterfaceException(ZUN_SOURCE_FILE, __LINE__, Failed(r) ? r : results::kNoInterface);
  }
  wake_ = platform::Event::Create(/*manual_reset=*/false, /*initially_set=*/false);
  if (!wake_) {
    throw SystemException(ZUN_SOURCE_FILE, __LINE__, ResultFromWin32Error(platform::GetLastError()),
                          u"Can't create timer event");
  }
  try {
    thread_ = platform::Thread::Start([this] { return ThreadMain(); }, kTimerThreadStackSize);
  } catch (const std::bad_alloc&) {
    platform::SetLastError(platform::kErrorNotEnoughMemory);
  }
  if (!thread_) {
    throw SystemException(ZUN_SOURCE_FILE, __LINE__, ResultFromWin32Error(platform::GetLastError()),
                          u"Can't create timer thread");
  }
  ZUN_TIMER_TRACE(trace_level::kLifecycle) << "Timer initialized";
  return results::kOk;
}

void Timer::CreatePool() {
  IObjectFactory* factory = nullptr;
  if (const result_t r = GetThreadsFactory(class_ids::kThreadPool1, &factory); Failed(r)) {
    throw SystemException(ZUN_SOURCE_FILE, __LINE__, r, u"failed to get ThreadPool1 factory");
  }
  if (const result_t r = factory->CreateInstance(locator(), IThreadPool1::kIid, pool_.OutVoid());
      Failed(r)) {
    throw SystemException(ZUN_SOURCE_FILE, __LINE__, r, u"failed to create ThreadPool1 instance");
  }
  if (const result_t r = pool_->Init(&kOwnPoolParams, &DefaultContextGenerator()); Failed(r)) {
    throw SystemException(ZUN_SOURCE_FILE, __LINE__, r, u"failed to init ThreadPool1 instance");
  }
}

Timer::~Timer() {
  ZUN_TIMER_TRACE(trace_level::kDetail) << "Timer::~Timer";
  {
    platform::CriticalSectionLock lock(lock_);
    stop_ = true;
    if (wake_) Signal();
    due_.clear();
    // Moved out first: a task's destructor may call back into the timer
    // while the references go.
    ScheduleTable dropped(std::move(schedule_));
    schedule_.clear();
  }
  if (thread_) thread_->Join();

  // Runs still outstanding: the queued ones are dropped, the running ones
  // waited for. A run on the calling thread (the timer's last reference went
  // inside its task) is not waited for, and must not report back.
  RunningTable runs(running_.get_allocator());
  {
    platform::CriticalSectionLock lock(lock_);
    if (TimerTaskWrapper* current = TimerTaskWrapper::Current();
        current && current->timer() == this)
      current->DetachTimer();
    runs.swap(running_);
  }
  if (pool_) {
    for (Running& run : runs) {
      if (!run.wrapper || run.wrapper->RunsOnCallingThread()) continue;
      if (pool_->CancelTask(run.wrapper.get()) == results::kFalse)
        pool_->WaitForTask(run.wrapper.get());
    }
  }
  runs.clear();
  ZUN_INTERNAL_CHECK(running_.empty());
  ZUN_TIMER_TRACE(trace_level::kLifecycle) << "Timer destroyed";
}

std::uint64_t Timer::TraceId(const ITask* task) const noexcept {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(task) ^
                                    reinterpret_cast<std::uintptr_t>(this));
}

result_t Timer::Set(ITask* task, duration_t delay) noexcept {
  return SetTaskImpl(task, delay, 0, false);
}

result_t Timer::SetRange(ITask* task, duration_t minimum, duration_t maximum) noexcept {
  ZUN_INTERNAL_CHECK(minimum <= maximum);
  return SetTaskImpl(task, minimum, maximum, false);
}

result_t Timer::SetPeriodic(ITask* task, duration_t period) noexcept {
  ZUN_INTERNAL_CHECK(period != 0);
  return SetTaskImpl(task, period, 0, true);
}

result_t Timer::SetTaskImpl(ITask* task, duration_t minimum, duration_t maximum,
                            bool infinite) noexcept {
  if (!task) return results::kInvalidArgument;
  const std::uint64_t now = clock_->NowNanoseconds();
  const std::uint64_t period = std::uint64_t{minimum} * kNsPerMs;
  const std::uint64_t due = now + period;
  std::uint64_t deadline = now;
  if (infinite) {
    deadline = kNever;
  } else if (maximum != 0) {
    const std::uint32_t span = maximum - minimum;  // unsigned, as the range is given
    deadline = now + (std::uint64_t{span} + 1) * kNsPerMs;
  }
  ZUN_TIMER_TRACE(trace_level::kLifecycle)
      << "SetTaskImpl: " << ZUN_TIMER_ID(task) << " p=" << minimum << " d=" << maximum
      << " inf=" << (infinite ? 1u : 0u) << "(" << Ms(due) << "," << Ms(period) << ","
      << Ms(deadline) << ")";

  platform::CriticalSectionLock lock(lock_);
  if (stop_) return results::kInvalidState;
  try {
    if (auto it = schedule_.find(task); it != schedule_.end()) {
      ZUN_TIMER_TRACE(trace_level::kDetail) << "Update existed task";
      // The new key goes in first: if that fails, nothing has changed.
      if (due != it->second.due) {
        due_.insert(DueKey{due, task});
        due_.erase(DueKey{it->second.due, task});
      }
      it->second.period = period;
      it->second.deadline = deadline;
      it->second.due = due;
    } else {
      ZUN_TIMER_TRACE(trace_level::kDetail) << "Add new task";
      auto [entry, inserted] =
          schedule_.emplace(task, Schedule{InterfacePtr<ITask>(task), period, deadline, due});
      try {
        due_.insert(DueKey{due, task});
      } catch (...) {
        schedule_.erase(entry);
        throw;
      }
    }
  } catch (...) {
    return ResultFromCaughtException(tracer(), "zun_tim\tSetTaskImpl: ");
  }
  ZUN_TIMER_TRACE(trace_level::kDetail) << "Task time=" << Ms(due) << " " << ZUN_TIMER_COUNTS(counts());
  if (next_wake_ == kNever || due < next_wake_) {
    ZUN_TIMER_TRACE(trace_level::kDetail) << "Wakeup thread";
    Signal();
  }
  return results::kOk;
}

result_t Timer::CancelStep(const ITask* task) noexcept {
  auto it = schedule_.find(task);
  if (it == schedule_.end()) {
    ZUN_TIMER_TRACE(trace_level::kLifecycle)
        << "Cancel: task not found " << ZUN_TIMER_COUNTS(counts());
    return results::kFalse;
  }
  due_.erase(DueKey{it->second.due, task});
  // Dropped after the entry is gone: its destructor may call back.
  InterfacePtr<ITask> dropped = std::move(it->second.task);
  schedule_.erase(it);
  ZUN_TIMER_TRACE(trace_level::kDetail) << "Wakeup thread " << ZUN_TIMER_COUNTS(counts());
  Signal();
  return results::kOk;
}

result_t Timer::Cancel(ITask* task) noexcept {
  if (!task) return results::kInvalidArgument;
  ZUN_TIMER_TRACE(trace_level::kLifecycle) << "Cancel:" << ZUN_TIMER_ID(task);
  platform::CriticalSectionLock lock(lock_);
  return CancelStep(task);
}

result_t Timer::CancelAndWait(ITask* task) noexcept {
  if (!task) return results::kInvalidArgument;
  ZUN_TIMER_TRACE(trace_level::kLifecycle) << "CancelAndWait:" << ZUN_TIMER_ID(task);
  InterfacePtr<TimerTaskWrapper> wrapper;
  result_t result;
  {
    platform::CriticalSectionLock lock(lock_);
    result = CancelStep(task);
    if (Failed(result)) return result;
    if (auto it = FindRunning(task); it != running_.end() && it->task == task) {
      wrapper = std::move(it->wrapper);
      running_.erase(it);
      ZUN_TIMER_TRACE(trace_level::kDetail) << "Cancel running task " << ZUN_TIMER_ID(task);
    }
  }
  if (!wrapper) return result;
  ZUN_TIMER_TRACE(trace_level::kLifecycle) << "Cancel task in threadpool";
  result = pool_->CancelTask(wrapper.get());
  if (result == results::kFalse) {
    if (wrapper->RunsOnCallingThread()) {
      // Called from inside that very run: waiting would never end. Its
      // entry is gone, so it has nothing to report to the timer either.
      wrapper->DetachTimer();
    } else {
      pool_->WaitForTask(wrapper.get());
    }
  }
  return result;
}

void Timer::Wake() noexcept {
  if (wake_) Signal();
}

void Timer::Signal() noexcept {
  // Counted first: a thread that spins sees the count, one that sleeps the
  // event.
  signals_.fetch_add(1, std::memory_order_release);
  wake_->Set();
}

Timer::RunningTable::iterator Timer::FindRunning(const ITask* task) noexcept {
  return std::lower_bound(
      running_.begin(), running_.end(), task,
      [](const Running& run, const ITask* t) { return std::less<const ITask*>()(run.task, t); });
}

void Timer::StartTask(ITask* task, bool last) noexcept {
  RunBatch batch;
  PrepareRun(task, last, &batch);
  PostRuns(&batch);
}

void Timer::PrepareRun(ITask* task, bool last, RunBatch* batch) noexcept {
  if (stop_) return;
  if (!ZUN_INTERNAL_CHECK(task != nullptr)) return;
  auto it = FindRunning(task);
  if (it != running_.end() && it->task == task) {
    if (it->wrapper) {
      // A run is outstanding: this one is dropped, a last one deferred.
      if (last) it->missed = true;
      return;
    }
  } else {
    try {
      it = running_.insert(it, Running{task, nullptr, false});
    } catch (...) {
      ZUN_TIMER_TRACE(trace_level::kError)
          << "Cannot create timer task wrapper, possibly memory exhausted";
      return;
    }
  }
  auto wrapper =
      InterfacePtr<TimerTaskWrapper>::Adopt(new (std::nothrow) TimerTaskWrapper(this, task));
  if (!wrapper) {
    ZUN_TIMER_TRACE(trace_level::kError)
        << "Cannot create timer task wrapper, possibly memory exhausted";
    running_.erase(it);
    return;
  }
  if (!ZUN_INTERNAL_CHECK(pool_ != nullptr)) {
    running_.erase(it);
    return;
  }
  // The entry holds the wrapper from now on, so that a second run of the
  // task in the same batch counts as outstanding.
  if (batch->count == RunBatch::kCapacity) PostRuns(batch);
  batch->runs[batch->count++] = wrapper.get();
  wrapper->AddRef();  // the batch's
  it->wrapper = std::move(wrapper);
}

void Timer::PostRuns(RunBatch* batch) noexcept {
  const std::size_t count = std::exchange(batch->count, 0);
  if (count == 0) return;
  result_t answers[RunBatch::kCapacity];
  // The pool never calls back into the timer while it takes tasks.
  AddTasksToPool(pool_.get(), batch->runs, count, 0, answers);
  for (std::size_t i = 0; i < count; ++i) {
    auto wrapper = InterfacePtr<TimerTaskWrapper>::Adopt(
        static_cast<TimerTaskWrapper*>(std::exchange(batch->runs[i], nullptr)));
    if (Succeeded(answers[i])) continue;
    ITask* task = wrapper->task();
    ZUN_TIMER_TRACE(trace_level::kError)
        << "Cannot start timer task " << ZUN_TIMER_ID(task) << ": err=" << std::int32_t{answers[i]};
    auto it = FindRunning(task);
    if (it != running_.end() && it->wrapper == wrapper) running_.erase(it);
  }
}

void Timer::TaskCompleted(TimerTaskWrapper* wrapper) noexcept {
  ITask* task = wrapper->task();
  platform::CriticalSectionLock lock(lock_);
  auto it = FindRunning(task);
  // No entry: CancelAndWait took it. Another run's entry: this run was
  // cancelled and the task started again; that run is not this one's.
  if (it == running_.end() || it->task != task || it->wrapper.get() != wrapper) return;
  ZUN_TIMER_TRACE(trace_level::kDetail) << "Task completed " << ZUN_TIMER_ID(task);
  InterfacePtr<TimerTaskWrapper> done = std::move(it->wrapper);
  if (it->missed && !stop_) {
    ZUN_TIMER_TRACE(trace_level::kDetail)
        << "Add missed timer task to threadpool " << ZUN_TIMER_ID(task);
    it->missed = false;
    StartTask(task, true);
  } else {
    running_.erase(it);
  }
}

std::uint32_t Timer::ThreadMain() noexcept {
  // Its sleeps end at the deadline, not up to the default 50 us after it.
  platform::SetCurrentThreadTimerSlack(1);
  try {
    ThreadLoop();
  } catch (const Exception& e) {
    ZUN_TIMER_TRACE(trace_level::kError) << "Timer thread exception" << e;
  } catch (const std::exception& e) {
    ZUN_TIMER_TRACE(trace_level::kError) << "Timer thread exception" << e;
  } catch (...) {
    ZUN_TIMER_TRACE(trace_level::kError) << "Timer thread exception";
  }
  ZUN_TIMER_TRACE(trace_level::kLifecycle) << "Timer thread finished";
  return 0;
}

void Timer::ThreadLoop() {
  for (;;) {
    Wait wait;
    {
      platform::CriticalSectionLock lock(lock_);
      if (!DispatchDue(&wait)) return;
    }
    // A time-out is as good as a wake-up: the clock is read again.
    if (wait.ms == platform::kInfinite) {
      ZUN_TIMER_TRACE(trace_level::kDetail) << "Thread wait infinitely";
      wake_->Wait(platform::kInfinite);
    } else {
      ZUN_TIMER_TRACE(trace_level::kDetail) << "Thread wait " << wait.ms;
      WaitUntil(wait);
    }
  }
}

void Timer::WaitUntil(const Wait& wait) noexcept {
  const std::uint64_t spin = sleep_lateness_.SpinNs();
  if (platform::MonotonicNanoseconds() + kStageAfterNs < wait.until_ns) {
    if (wake_->WaitUntil(wait.until_ns - kStageLeadNs) == platform::WaitOutcome::kSignaled) {
      return;
    }
    if (pool_source_ == PoolSource::kOwn) {
      if (auto rouse = InterfacePtr<WarmUpTask>::Adopt(new (std::nothrow) WarmUpTask(0))) {
        pool_->AddTask(rouse.get(), 0);
      }
    }
  }
  if (platform::MonotonicNanoseconds() + spin < wait.until_ns) {
    const std::uint64_t wake_at = wait.until_ns - spin;
    if (wake_->WaitUntil(wake_at) == platform::WaitOutcome::kSignaled) return;
    const std::uint64_t woke = platform::MonotonicNanoseconds();
    sleep_lateness_.Note(woke > wake_at ? woke - wake_at : 0);
    // Only after a sleep: within a burst a worker is awake already. And
    // only on the own pool: a shared pool's limits are not the timer's to
    // spend.
    if (pool_source_ == PoolSource::kOwn && woke + kWarmUpLeadNs < wait.until_ns) {
      for (std::uint32_t i = 0; i < wait.workers; ++i) {
        if (auto warm_up = InterfacePtr<WarmUpTask>::Adopt(
                new (std::nothrow) WarmUpTask(wait.until_ns - kWarmUpLeadNs))) {
          pool_->AddTask(warm_up.get(), 0);
        }
      }
    }
  }
  // A wake-up counted since the wait was chosen ends the spin; its event
  // stays set, so the next wait ends at once too, which costs one more pass.
  while (platform::MonotonicNanoseconds() < wait.until_ns &&
         signals_.load(std::memory_order_acquire) == wait.signals) {
    platform::SpinPause();
  }
}

bool Timer::DispatchDue(Wait* wait) {
  RunBatch batch;
  for (;;) {
    if (stop_) {
      PostRuns(&batch);
      return false;
    }
    const std::uint64_t now = clock_->NowNanoseconds();
    // Read together: the wait's deadline is on the system's clock, which a
    // clock of a test does not follow.
    const std::uint64_t system_now = platform::MonotonicNanoseconds();
    std::uint64_t next = kNever;
    ZUN_TIMER_TRACE(trace_level::kDetail) << "Timer thread awake, now=" << Ms(now);
    if (schedule_.empty()) {
      ZUN_TIMER_TRACE(trace_level::kDetail) << "NO task, " << ZUN_TIMER_COUNTS(counts());
    } else if (ZUN_INTERNAL_CHECK(!due_.empty())) {
      auto first = due_.begin();
      if (first->due > now) {
        next = first->due;
        const auto second = std::next(first);
        wait->workers =
            second != due_.end() && second->due - next < sleep_lateness_.SpinNs() ? 2 : 1;
        ZUN_TIMER_TRACE(trace_level::kDetail)
            << "No task ready to run, " << ZUN_TIMER_COUNTS(counts());
      } else {
        const ITask* key = first->task;
        auto entry = schedule_.find(key);
        if (!ZUN_INTERNAL_CHECK(entry != schedule_.end())) {
          due_.erase(first);
          continue;
        }
        InterfacePtr<ITask> task = entry->second.task;
        bool last = entry->second.deadline != kNever && entry->second.deadline <= now;
        if (!last) {
          // Measured from this dispatch: a late run shifts the later ones.
          // A period of 0 repeats every millisecond; it would otherwise be
          // due again at once, and this loop would never let the lock go.
          const std::uint64_t due = now + std::max(entry->second.period, kNsPerMs);
          if (due != first->due) {
            try {
              due_.insert(DueKey{due, key});
            } catch (...) {
              ZUN_TIMER_TRACE(trace_level::kError)
                  << "Cannot reschedule timer task " << ZUN_TIMER_ID(key)
                  << ", possibly memory exhausted";
              last = true;
            }
          }
          if (!last) {
            if (due != first->due) due_.erase(first);
            entry->second.due = due;
            ZUN_TIMER_TRACE(trace_level::kDetail)
                << "Update next start time:" << Ms(due) << " " << ZUN_TIMER_COUNTS(counts());
          }
        }
        if (last) {
          due_.erase(first);
          schedule_.erase(entry);
        }
        ZUN_TIMER_TRACE(trace_level::kDetail)
            << "Add timer task in threadpool " << ZUN_TIMER_ID(key);
        PrepareRun(task.get(), last, &batch);
        continue;  // at once: more may be due
      }
    }
    PostRuns(&batch);
    next_wake_ = next;
    wait->signals = signals_.load(std::memory_order_acquire);
    ZUN_TIMER_TRACE(trace_level::kDetail) << "Wake time is " << Ms(next);
    ZUN_INTERNAL_CHECK(next == kNever || next > now);
    if (next == kNever) {
      wait->ms = platform::kInfinite;
    } else {
      // Traced as the whole milliseconds plus one that cover the wait; the
      // wait itself ends at the due time.
      const std::uint64_t ns = std::min(next - now, std::uint64_t{kLongestWait} * kNsPerMs);
      wait->ms = ns / kNsPerMs >= kLongestWait ? kLongestWait
                                                : static_cast<std::uint32_t>(ns / kNsPerMs) + 1;
      wait->until_ns = system_now + ns;
    }
    return true;
  }
}

#undef ZUN_TIMER_TRACE
#undef ZUN_TIMER_COUNTS
#undef ZUN_TIMER_ID

}  // namespace zun::services
