// The working part shared by ThreadPool1, ThreadPool2 and ThreadProvider:
// the task inbox and queue, the workers with their claimed tasks, the idle
// workers and their counts.
//
// A pool creates no system thread: its starter asks the thread manager to
// run a worker task, whose Run is one worker of this pool on a manager
// thread; when the pool lets the worker go, the thread goes back to the
// manager. The starter holds the core, so a pool released inside one of its
// own tasks stays valid until that worker has left.
//
// The hand-off: a producer pushes its task onto the lock-free inbox and
// leaves. A worker takes the lock, moves the inbox into the (priority)
// queue and claims the front tasks as its batch (a share of the queue, a
// few at most), which it then runs without the lock; a claimed task stays
// queued, and can be cancelled, until its worker hands it to itself. A worker
// that finds nothing searches (spins on the inbox and the queue) for a while
// before it parks on the idle list; a producer wakes a parked worker, or
// starts one, only when no worker searches. A worker that claims while more
// tasks wait and no one else searches wakes (or starts) the next, so a burst
// spreads over the workers.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/sync/critical_section.h"
#include "zun/rtl/object.h"
#include "zun/source/system/threads/detail/task_inbox.h"
#include "zun/source/system/threads/worker.h"

namespace zun::services {

enum class PoolKind { kThreadPool1, kThreadPool2, kThreadProvider };

struct PoolLimits {
  std::uint32_t minimum_threads = 0;
  std::uint32_t maximum_threads = 8;
  std::uint32_t task_limit = 0x1000000;  // queued plus running tasks
  std::uint32_t idle_timeout = 0;        // ms
};

class PoolStarter;

class PoolCore final : public HeapObject<PoolCore, IObject>, public WorkerOwner {
 public:
  // A running core whose workers run on `manager`'s threads (the caller
  // holds `manager` for the core's pool); 0x80000041 when no memory is left.
  static result_t Create(PoolKind kind, const PoolLimits& limits, IThreadManager* manager,
                         IThreadContextGenerator* generator, ITracer* tracer,
                         InterfacePtr<PoolCore>* out) noexcept;
  ~PoolCore();

  // Queues `task` (ThreadPool1: by priority) or hands it to an idle worker.
  // `if_absent`: answers 1 when the task is queued or running already.
  // `handle` (may be null) receives the wrapper with one reference.
  result_t AddTask(ITask* task, std::int32_t priority, bool if_absent,
                   ITaskHandle** handle) noexcept;
  // As AddTask for each of `count` (at most kMaxBatch) tasks, with at
  // most one wake-up for them all: the worker woken claims its share and
  // wakes the next while more wait, so long tasks still run side by side.
  // answers[i] receives task i's answer.
  static constexpr std::size_t kMaxBatch = 64;
  void AddTasks(ITask* const* tasks, std::size_t count, std::int32_t priority,
                result_t* answers) noexcept;
  // Starts `count` workers that stay (the pool's minimum, a provider's
  // reservation). Unless `async`, waits until they run and answers
  // 0x8000006c when some could not start.
  result_t Reserve(std::uint32_t count, bool async) noexcept;

  result_t WaitForTask(ITask* task) noexcept;
  // 0 when the queued task was removed, 1 otherwise.
  result_t CancelTask(ITask* task) noexcept;
  std::uint32_t GetTaskState(ITask* task) noexcept;
  result_t WaitForAllTasks() noexcept;
  // Removes every queued task; they never run.
  void CancelQueued() noexcept;
  // Once: takes no more tasks, ends the idle workers, and waits until every
  // worker has left (but the calling one, when it is a worker of this pool).
  void Shutdown() noexcept;

  PoolLimits limits() const noexcept;
  void set_limits(const PoolLimits& limits) noexcept;

  // WorkerOwner
  result_t InstallContext(WorkerRecord& record) noexcept override;
  void TaskFinished(WorkerRecord& record) noexcept override;
  void Woken(WorkerRecord& record) noexcept override;
  void IdleTimeout(WorkerRecord& record) noexcept override;
  const char* ClassName() const noexcept override;

  // For the starter: one worker run, and the notice of a worker that was
  // counted but could not start.
  void RunWorker() noexcept;
  void ThreadStartFailed() noexcept;

 private:
  PoolCore(PoolKind kind, const PoolLimits& limits, IThreadContextGenerator* generator,
           ITracer* tracer) noexcept;

  // A worker claims at most this many tasks at a time.
  static constexpr std::uint32_t kMaxClaim = 8;
  // How many idle workers search at a time; the others park.
  static constexpr std::uint32_t kMaxSearching = 2;
  // One worker of the pool, with the tasks it claimed.
  struct Worker;
  struct WorkerLink : detail::ListLinks {
    Worker* worker = nullptr;
  };
  // Where Find found a task.
  struct Found {
    TaskWrapper* wrapper = nullptr;
    bool running = false;
    std::atomic<TaskWrapper*>* slot = nullptr;  // claimed by a worker, not yet taken
  };
  enum class Next { kClaimed, kChosen, kSearch };

  // Lock held.
  // Moves the inbox into the queue: before every look at the queue.
  void Collect() noexcept;
  Found Find(const ITask* task) noexcept;
  void Enqueue(TaskWrapper* wrapper) noexcept;
  void RemoveQueued(TaskWrapper* wrapper) noexcept;
  void CountOut(WorkerRecord& record) noexcept;
  // Takes a parked worker off the idle list as a searching one, or counts a
  // new worker to start (`*starter` set); false when neither is possible.
  bool WakeOrCountNewWorker(WorkerRecord** woken, InterfacePtr<PoolStarter>* starter) noexcept;
  // `worker` has taken all it claimed: claims the next batch (kClaimed), or
  // takes a task another worker claimed and has not started (kChosen, the
  // command set), or else sets the command (kChosen) or answers that the
  // worker may search. Wrappers cancelled through their handle go to
  // `skipped`.
  Next TakeNext(Worker& worker, bool may_search, detail::IntrusiveList<TaskWrapper>* skipped,
                WorkerRecord** woken, InterfacePtr<PoolStarter>* starter) noexcept;
  // Starts `wrapper` (taken from a claim, with its reference) on `worker`;
  // false when it was cancelled through its handle.
  bool Start(Worker& worker, TaskWrapper* wrapper) noexcept;

  // Lock held: counts workers in or out of searching, and keeps the
  // inbox's mark.
  void AddSearching(int delta) noexcept;
  // Lock held, after a change to the idle list or the live count: marks in
  // the inbox whether a producer could call a worker. True when pushes wait.
  bool UpdateWakeable() noexcept;
  // Creates the wrapper of a task to add, counted as outstanding; null with
  // the answer in `*refused`.
  TaskWrapper* MakeWrapper(ITask* task, std::int32_t priority, bool with_handle,
                           result_t* refused) noexcept;
  // Pushes `wrapper` onto the inbox, calling `hold()` first whenever no
  // worker searches: the caller then holds what it touches afterwards and
  // wakes a worker. False when the pool stops (nothing pushed).
  template <class Hold>
  bool Push(TaskWrapper* wrapper, Hold&& hold) noexcept;
  // After tasks were queued that no searching worker saw: wakes or starts a
  // worker unless one searches now. False when a worker had to start, could
  // not, and none is left: the caller takes its tasks back.
  bool WakeForNewTasks() noexcept;
  // Spins until the inbox or the queue has a task, or the pool stops: true;
  // false when `until` passed first.
  bool SearchUntil(std::chrono::steady_clock::time_point until) const noexcept;
  // Takes back a queued wrapper whose worker did not start: true when it
  // was still queued (it will not run).
  bool TakeBack(TaskWrapper* wrapper) noexcept;
  void LowerOutstanding(std::uint32_t count) noexcept;
  void LowerReservationWait() noexcept;

  const PoolKind kind_;
  IThreadContextGenerator* const generator_;
  const InterfacePtr<ITracer> tracer_;

  // Written without the lock, and polled by searching workers: each on a
  // line of its own.
  alignas(64) detail::TaskInbox inbox_;
  detail::WrapperCache wrappers_;  // destroyed after every wrapper it serves
  alignas(64) std::atomic<std::uint32_t> queued_{0};  // queue_.size(), for searchers

  alignas(64) mutable platform::CriticalSection lock_;  // guards everything below but the atomics
  PoolLimits limits_;
  std::atomic<std::uint32_t> task_limit_;  // read by AddTask before the lock
  detail::IntrusiveList<TaskWrapper> queue_;
  detail::IntrusiveList<WorkerLink> workers_;  // every running worker, for lookups
  detail::IntrusiveList<WorkerRecord> idle_;
  std::uint32_t searching_ = 0;  // searching workers, marked in the inbox
  // Workers that run and have not been counted out: unlike live_, without
  // those still starting (or failing to), so that none leaves for them.
  std::uint32_t running_workers_ = 0;
  std::atomic<std::uint32_t> live_{0};
  std::atomic<bool> stopping_{false};
  InterfacePtr<PoolStarter> starter_;  // dropped by Shutdown

  // Queued plus running tasks; waiters sleep until it falls low enough.
  alignas(64) std::atomic<std::uint32_t> outstanding_{0};
  std::atomic<int> outstanding_waiters_{0};
  std::mutex outstanding_mutex_;
  std::condition_variable outstanding_changed_;

  // Workers of a reservation that have not yet started (or failed).
  std::atomic<std::uint32_t> reservation_wait_{0};
  std::atomic<std::uint32_t> start_failures_{0};
  std::mutex reservation_mutex_;
  std::condition_variable reservation_changed_;
};

}  // namespace zun::services
