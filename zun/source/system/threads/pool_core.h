// The working part shared by ThreadPool1, ThreadPool2 and ThreadProvider:
// the task queue, the running list, the idle workers and their counts.
//
// A pool creates no system thread: its starter asks the thread manager to
// run a worker task, whose Run is one worker of this pool on a manager
// thread; when the pool lets the worker go, the thread goes back to the
// manager. The starter holds the core, so a pool released inside one of its
// own tasks stays valid until that worker has left.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/sync/critical_section.h"
#include "zun/rtl/object.h"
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
  // As AddTask for each of `count` (at most kMaxBatch) tasks, under one
  // lock and with one wake-up: the tasks are queued and one idle worker is
  // woken, which wakes the next idle one as it takes a task while more are
  // queued, so a burst costs its producer one wake and long tasks still run
  // side by side.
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

  // Lock held.
  TaskWrapper* Find(const ITask* task, bool* running) const noexcept;
  void Enqueue(TaskWrapper* wrapper) noexcept;
  // Wakes an idle worker, if there is one, for the queued tasks: it takes
  // the first still queued when it comes, and wakes the next one in turn.
  // Tasks are not handed to it: a busy worker that finishes first may take
  // them sooner.
  void SpreadQueued() noexcept;
  // Lock held: the idle worker SpreadQueued wakes, marked to spread, or
  // null.
  WorkerRecord* TakeIdleForQueue() noexcept;
  // Starts a worker for the queued `wrapper` and drops the reference kept
  // for the start; true when no worker could start and the wrapper was
  // taken back (it will not run).
  bool StartWorkerFor(PoolStarter& starter, TaskWrapper* wrapper) noexcept;
  void CountOut(WorkerRecord& record) noexcept;
  // Takes back a queued wrapper whose worker did not start: true when it
  // was still queued (it will not run).
  bool TakeBack(TaskWrapper* wrapper) noexcept;
  void LowerOutstanding(std::uint32_t count) noexcept;
  void LowerReservationWait() noexcept;

  const PoolKind kind_;
  IThreadContextGenerator* const generator_;
  const InterfacePtr<ITracer> tracer_;

  mutable platform::CriticalSection lock_;  // guards everything below but the atomics
  PoolLimits limits_;
  std::atomic<std::uint32_t> task_limit_;  // read by AddTask before the lock
  detail::IntrusiveList<TaskWrapper> queue_;
  detail::IntrusiveList<TaskWrapper> running_;
  detail::IntrusiveList<WorkerRecord> idle_;
  std::atomic<std::uint32_t> live_{0};
  std::atomic<bool> stopping_{false};
  InterfacePtr<PoolStarter> starter_;  // dropped by Shutdown

  // Queued plus running tasks; waiters sleep until it falls low enough.
  std::atomic<std::uint32_t> outstanding_{0};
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
