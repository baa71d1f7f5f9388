// Workers: one run of ThreadProcedure over a worker record.
//
// The procedure knows nothing of queues: it asks the record's owner (the
// thread manager, a pool or a provider) what to do next through the
// WorkerOwner operations, which set the record's next command before they
// return. A worker of a pool runs inside a task of the thread manager, so on
// one thread a pool's record sits inside a manager's record; the procedure
// keeps that chain per thread, so an owner can tell whether it is called from
// one of its own workers (and must not wait for that one).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "zun/source/system/threads/detail/intrusive_list.h"
#include "zun/source/system/threads/detail/wake_signal.h"
#include "zun/source/system/threads/task_wrapper.h"
#include "zun/system/threads.h"
#include "zun/rtl/trace.h"

namespace zun::services {

// Stack size of every system thread the thread services start.
inline constexpr std::size_t kWorkerStackSize = 2u << 20;

enum class WorkerCommand {
  kReturn = 0,           // leave the procedure
  kWait = 1,             // wait for a wake-up without a time-out
  kWaitWithTimeout = 2,  // wait for a wake-up at most `timeout` ms
  kTaskFinished = 3,     // ask the owner for the next command
  kRunTask = 4,          // run `task`, then ask the owner
};

// Where a worker is with respect to its owner's idle list.
enum WorkerIdleState : int {
  kTakenOff = 0,  // not on the list
  kIdle = 1,      // on the list, waiting
  kHanded = 2,    // taken off by someone who will wake it
  kWoken = 3,     // its wake-up is set
};

class WorkerOwner;

struct WorkerRecord : detail::ListLinks {
  WorkerRecord(WorkerOwner* owner, ITracer* tracer) noexcept : owner(owner), tracer(tracer) {}
  WorkerRecord(const WorkerRecord&) = delete;
  WorkerRecord& operator=(const WorkerRecord&) = delete;

  WorkerOwner* owner;
  ITracer* tracer;
  detail::WakeSignal wake;
  // Written by whoever hands a task over, before the wake-up; read by the
  // worker after it. Both hold one reference.
  TaskWrapper* handed = nullptr;
  TaskWrapper* task = nullptr;
  IThreadContextGenerator* generator = nullptr;
  void* context = nullptr;
  std::uint32_t timeout = 0;
  WorkerCommand command = WorkerCommand::kTaskFinished;
  std::atomic<int> idle_state{kTakenOff};
  // Set by the owner when it has stopped counting this worker as live.
  bool counted_out = false;
  // Counted among the owner's workers that look for work before they park
  // (an owner that counts them; set by the owner, under its lock, or by the
  // worker itself).
  bool searching = false;
  WorkerRecord* outer = nullptr;  // the enclosing worker on this thread
};

// What the procedure asks of an owner. Every operation runs on the worker's
// thread and sets record.command (and task or timeout) before it returns.
class WorkerOwner {
 public:
  // Installs the owner's per-thread context; a failure ends the worker before
  // it runs any task.
  virtual result_t InstallContext(WorkerRecord& record) noexcept = 0;
  // The finished task (record.task, or null at the start) is done: choose.
  virtual void TaskFinished(WorkerRecord& record) noexcept = 0;
  // The wake-up came (a task was handed over, or the owner stops).
  virtual void Woken(WorkerRecord& record) noexcept = 0;
  // A wait with a time-out ran out.
  virtual void IdleTimeout(WorkerRecord& record) noexcept = 0;
  // "ThreadPool1", "ThreadPool2", "ThreadProvider" or "ThreadManager": the
  // tag of the procedure's trace lines.
  virtual const char* ClassName() const noexcept = 0;

 protected:
  ~WorkerOwner() = default;
};

void ThreadProcedure(WorkerRecord& record) noexcept;

// Whether the calling thread runs a worker of `owner` / runs a task for it.
bool IsCallingThreadWorkerOf(const WorkerOwner* owner) noexcept;
bool IsCallingThreadRunningTaskOf(const WorkerOwner* owner) noexcept;

// Installs `generator`'s context on the record (null: none). A generator
// that throws answers 0x80000040 and is traced.
result_t InstallContextGenerator(WorkerRecord& record, IThreadContextGenerator* generator) noexcept;

// Owner side, under the owner's lock: unlinks the first record of `idle`
// that is still idle and marks it taken (idle -> handed); null when none.
WorkerRecord* TakeIdleWorker(detail::IntrusiveList<WorkerRecord>& idle) noexcept;
// Owner side, after the lock: gives `wrapper` (one more reference, state
// queued -> handed) to a record taken by TakeIdleWorker and wakes it.
void HandOver(WorkerRecord& record, TaskWrapper* wrapper) noexcept;
// Wakes a record taken by TakeIdleWorker (without a task: so that it leaves).
void WakeTaken(WorkerRecord& record) noexcept;

// Raises `counter` by one unless it has reached `limit`.
bool IncrementBelow(std::atomic<std::uint32_t>& counter, std::uint32_t limit) noexcept;

}  // namespace zun::services
