// Timer (classes 0x002849bc and 0x0bd71eb0): one thread keeps the schedule
// ordered by due time, sleeps until the earliest one, and hands each due
// task to a ThreadPool1 wrapped in a TimerTaskWrapper.
//
// The thread sleeps only until shortly before a due time and spins through
// the rest, since a sleeping thread wakes tens of microseconds late (how
// long before, it learns from its own sleeps); as it wakes it keeps one or
// two workers of its own pool awake until the due time, so that the run
// finds a worker running; and it hands all the runs that fall due together
// to the pool in one batch, which costs one worker wake-up instead of one
// per run.
//
// One critical section (recursive) guards the schedule, the due index, the
// running table and the wake time: a task's destructor, run when the timer
// drops its reference under that lock, may call back into the same timer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/sync/critical_section.h"
#include "platform/sync/event.h"
#include "platform/thread/thread.h"
#include "zun/rtl/object.h"
#include "zun/rtl/std_allocator.h"
#include "platform/time/monotonic_clock.h"
#include "zun/source/system/timer/sleep_lateness.h"
#include "zun/source/system/timer/timer_task.h"
#include "zun/system/timer.h"

namespace zun::services {

class Timer final : public ServiceObject<Timer, ITimer> {
 public:
  enum class PoolSource {
    kOwn,      // class 0x002849bc: a ThreadPool1 of its own
    kLocator,  // class 0x0bd71eb0: the locator's ThreadPool1
  };

  Timer(IServiceLocator* locator, PoolSource source,
        platform::MonotonicClock* clock = &platform::MonotonicClock::Process());
  ~Timer();

  // Gets the pool, creates the wake event and starts the thread; throws
  // SystemException or GetInterfaceException.
  result_t Construct();

  // ITimer
  result_t Set(ITask* task, duration_t delay) noexcept override;
  result_t SetRange(ITask* task, duration_t minimum, duration_t maximum) noexcept override;
  result_t SetPeriodic(ITask* task, duration_t period) noexcept override;
  result_t Cancel(ITask* task) noexcept override;
  result_t CancelAndWait(ITask* task) noexcept override;

  // Makes the timer thread read its clock again now: for clocks that jump.
  void Wake() noexcept;

  // A run has ended: called by its wrapper on the pool thread.
  void TaskCompleted(TimerTaskWrapper* wrapper) noexcept;

 private:
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};

  struct Schedule {
    InterfacePtr<ITask> task;  // the timer's reference
    // In the clock's nanoseconds.
    std::uint64_t period;
    std::uint64_t deadline;  // a run dispatched at or after it is the last; kNever: none
    std::uint64_t due;
  };
  struct DueKey {
    std::uint64_t due;
    const ITask* task;
    friend bool operator<(const DueKey& a, const DueKey& b) noexcept {
      return a.due != b.due ? a.due < b.due : std::less<const ITask*>()(a.task, b.task);
    }
  };
  // A run outstanding in the pool.
  struct Running {
    const ITask* task;
    InterfacePtr<TimerTaskWrapper> wrapper;  // null only while a run is being started
    bool missed;                             // a last run fell due meanwhile
  };
  using ScheduleTable = std::map<const ITask*, Schedule, std::less<>,
                                 StdAllocator<std::pair<const ITask* const, Schedule>>>;
  using DueIndex = std::set<DueKey, std::less<>, StdAllocator<DueKey>>;
  using RunningTable = std::vector<Running, StdAllocator<Running>>;

  // Runs handed to the pool together: at most the pool's batch.
  struct RunBatch {
    static constexpr std::size_t kCapacity = 64;
    ITask* runs[kCapacity];  // TimerTaskWrappers, one reference each
    std::size_t count = 0;
  };

  result_t SetTaskImpl(ITask* task, duration_t minimum, duration_t maximum, bool infinite) noexcept;
  // Sets the wake event, and counts the wake-up for a spinning thread.
  void Signal() noexcept;
  // Lock held.
  result_t CancelStep(const ITask* task) noexcept;
  void StartTask(ITask* task, bool last) noexcept;
  // Makes the run's wrapper and running entry and adds it to `batch` (which
  // is handed over first when full); nothing when a run of the task is
  // outstanding or the wrapper cannot be made (traced).
  void PrepareRun(ITask* task, bool last, RunBatch* batch) noexcept;
  // Hands the batch to the pool; a run the pool refuses is traced and its
  // entry removed.
  void PostRuns(RunBatch* batch) noexcept;
  RunningTable::iterator FindRunning(const ITask* task) noexcept;
  // The timer thread's next wait.
  struct Wait {
    std::uint32_t ms;        // as traced; platform::kInfinite: until woken
    std::uint64_t until_ns;  // otherwise its end on platform::MonotonicNanoseconds
    std::uint64_t signals;   // the wake-ups counted when it was chosen
    // Workers to warm up after a sleep: two when the next run follows
    // within the spin, so that one is free while the other runs.
    std::uint32_t workers = 1;
  };
  // Dispatches what is due; false once the timer stops. Stores the next
  // wait.
  bool DispatchDue(Wait* wait);

  std::uint32_t ThreadMain() noexcept;
  void ThreadLoop();
  // Sleeps until shortly before `wait.until_ns`, then spins to it; ends
  // early at a wake-up.
  void WaitUntil(const Wait& wait) noexcept;

  void CreatePool();
  // " count:<schedule size>,<due index size>"
  struct Counts {
    std::size_t schedule, due;
  };
  Counts counts() const noexcept { return {schedule_.size(), due_.size()}; }
  std::uint64_t TraceId(const ITask* task) const noexcept;

  platform::MonotonicClock* const clock_;
  const PoolSource pool_source_;
  bool stop_ = false;
  ScheduleTable schedule_;
  DueIndex due_;
  std::unique_ptr<platform::Thread> thread_;
  std::uint64_t next_wake_ = kNever;
  std::unique_ptr<platform::Event> wake_;
  std::atomic<std::uint64_t> signals_{0};  // wake_ Sets so far
  SleepLateness sleep_lateness_;  // the timer thread's own
  platform::CriticalSection lock_;
  InterfacePtr<IThreadPool1> pool_;
  RunningTable running_;  // sorted by task address
};

}  // namespace zun::services
