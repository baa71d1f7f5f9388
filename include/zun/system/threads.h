// The thread services: the thread manager (the one source of system threads),
// the two thread pools and the thread provider, the tasks they run and the
// settings structures that configure them.
//
// Only the thread manager starts system threads; a pool or a provider runs
// each of its workers as a task on a manager thread, so the manager's maximum
// bounds every pool of the process together.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zun/rtl/iobject.h"

namespace zun {

// A unit of work for the thread services and the timer. `context` is the
// per-thread context of the worker that runs it (null unless the pool was
// given a context generator). Run may throw: the worker catches everything,
// traces it and answers the task as 0x80000040.
struct ITask : IObject {
  static constexpr iid_t kIid = 0xe8305a5d;
  virtual void Run(void* context) = 0;

 protected:
  ~ITask() = default;
};

// Makes the per-thread context of a pool's workers. Not reference-counted:
// it must outlive the pool it is given to (until the pool's Shutdown
// returns). Either operation may throw; that is answered as 0x80000040.
class IThreadContextGenerator {
 public:
  // Called on the worker's thread before it runs its first task.
  virtual result_t CreateContext(void** context) = 0;
  // Called on the same thread when the worker leaves.
  virtual void DestroyContext(void* context) = 0;

 protected:
  ~IThreadContextGenerator() = default;
};

// A queued task of a ThreadPool2, as its caller holds it.
struct ITaskHandle : IObject {
  static constexpr iid_t kIid = 0xef80ce2c;
  // 0 once the task has run or was cancelled. 0x8000006a when called from
  // inside the task's own Run (the wait could never end).
  virtual result_t Wait() = 0;
  // As Wait; 0x80000221 when `timeout_ms` ran out first.
  virtual result_t Wait(std::uint32_t timeout_ms) = 0;
  // 0 when the task was still queued (it will not run) or was cancelled
  // already; 0x8000006a once it was handed to a worker, runs or has run.
  virtual result_t Cancel() = 0;

 protected:
  ~ITaskHandle() = default;
};

// Settings of a ThreadPool1. Field names are the stored names.
struct ThreadPoolParams {
  static constexpr std::uint32_t kSerializationId = 0x31752e60;
  std::uint32_t MinimumThreads;
  std::uint32_t MaximumThreads;  // 1 .. 0x1000000, not below MinimumThreads
  std::uint32_t DefaultThreadPriority;
  bool AllowTerminating;           // must be false
  std::uint32_t TerminateTimeout;  // not used
  std::uint32_t YieldTimeout;      // not used
  std::uint32_t TasksQueueMaxLen;  // at most 0x1000000; 0xFFFFFFFF stands for 0x1000000
  std::uint32_t MaxIdleTimeout;    // ms an idle worker above the minimum waits
};
static_assert(sizeof(ThreadPoolParams) == 32);
static_assert(offsetof(ThreadPoolParams, AllowTerminating) == 12);
static_assert(offsetof(ThreadPoolParams, MaxIdleTimeout) == 28);

// Settings of a ThreadPool2.
struct ThreadPoolSettings {
  static constexpr std::uint32_t kSerializationId = 0x8447e76f;
  std::uint32_t minimumThreads;      // started at creation
  std::uint32_t maximumThreads;      // 1 .. 0x1000000, not below minimumThreads
  std::uint32_t taskQueueMaxLength;  // as TasksQueueMaxLen
  std::uint32_t idleTimeout;         // ms
  bool asyncReservation;             // false: creation waits until the minimum has started
};
static_assert(sizeof(ThreadPoolSettings) == 20);
static_assert(offsetof(ThreadPoolSettings, asyncReservation) == 16);

// Settings of the thread manager.
struct ThreadManagerSettings {
  static constexpr std::uint32_t kSerializationId = 0xb169848c;
  std::uint32_t maximumThreads;  // at most 0x1000000
  std::uint32_t idleTimeout;     // ms an idle manager thread waits before it ends
};
static_assert(sizeof(ThreadManagerSettings) == 8);

namespace thread_limits {
// The largest thread count and task limit of any pool or manager.
inline constexpr std::uint32_t kMaxCount = 0x1000000;
// A queue length that stands for kMaxCount.
inline constexpr std::uint32_t kUnboundedQueue = 0xFFFFFFFFu;
}  // namespace thread_limits

// GetTaskState answers.
namespace task_states {
inline constexpr std::uint32_t kQueued = 0;
inline constexpr std::uint32_t kRunning = 1;  // handed to a worker or running
inline constexpr std::uint32_t kAbsent = 2;   // never added, done or cancelled
}  // namespace task_states

// The priority pool (class 0x1b494082, the service "ZUN ThreadPool1").
// Every operation but Init and GetParams answers 0x8000006b until Init has
// succeeded; a null required argument answers 0x80000046.
struct IThreadPool1 : IObject {
  static constexpr iid_t kIid = 0x0bad44eb;
  // Once: 0x8000006a the second time. Null `params` keeps the defaults
  // (minimum 0, maximum 8, no idle wait). Finds the thread manager through
  // the pool's service locator (interface 0x7e948c48).
  virtual result_t Init(const ThreadPoolParams* params, IThreadContextGenerator* generator) = 0;
  // In any state.
  virtual result_t GetParams(ThreadPoolParams* out) = 0;
  // 0x80000046 for parameters Init would refuse.
  virtual result_t SetParams(const ThreadPoolParams* params) = 0;
  // Higher priorities run first, equal ones in order of arrival. 0x8000006c
  // when queued plus running tasks reach the task limit, 0x8000006a after
  // Shutdown.
  virtual result_t AddTask(ITask* task, std::int32_t priority) = 0;
  // As AddTask; 1 without queueing when `task` is queued or running already.
  virtual result_t AddTaskIfAbsent(ITask* task, std::int32_t priority) = 0;
  // Returns once `task` is neither queued nor running: 0 (0x8000006a from
  // inside that task's own Run).
  virtual result_t WaitForTask(ITask* task) = 0;
  // 0 when the queued task was removed (it will not run); 1 when it is not
  // queued, or already handed to a worker or running.
  virtual result_t CancelTask(ITask* task) = 0;
  // One of task_states.
  virtual result_t GetTaskState(ITask* task, std::uint32_t* state) = 0;
  // Returns when no task is queued or running (from inside a task of the
  // pool: when no other task is).
  virtual result_t WaitForAllTasks() = 0;
  // Removes every queued task, then waits as WaitForAllTasks.
  virtual result_t CancelAllTasks() = 0;

 protected:
  ~IThreadPool1() = default;
};

// ThreadPool1's construction interface: Init with the default per-thread
// context.
struct IThreadPool1Construct : IObject {
  static constexpr iid_t kIid = 0x25854fba;
  virtual result_t Init(const ThreadPoolParams* params) = 0;

 protected:
  ~IThreadPool1Construct() = default;
};

// The first-in-first-out pool, made by the thread manager.
struct IThreadPool : IObject {
  static constexpr iid_t kIid = 0x2d0628b9;
  // Queues at the tail. With `handle`, stores one the caller must release.
  // 0x8000006c at the task limit, 0x8000006a after Shutdown.
  virtual result_t AddTask(ITask* task, ITaskHandle** handle) = 0;
  virtual result_t WaitForAllTasks() = 0;
  // Removes every queued task and answers 0 without waiting for running ones.
  virtual result_t CancelAllTasks() = 0;

 protected:
  ~IThreadPool() = default;
};

// Runs tasks on a fixed reservation of workers plus more on demand.
struct IThreadProvider : IObject {
  static constexpr iid_t kIid = 0x58fa01bf;
  // 0; 0x80000046 for a null task; 0x8000006a after Shutdown; 0x8000006c
  // when no worker can be had at all.
  virtual result_t RunTask(ITask* task) = 0;

 protected:
  ~IThreadProvider() = default;
};

// The thread manager (class 0x88130f32). Also answers 0x58fa01bf: its
// RunTask is the provider's.
struct IThreadManager : IThreadProvider {
  static constexpr iid_t kIid = 0x7e948c48;
  using ParentInterface = IThreadProvider;
  // RunTask (inherited) runs the task at once on an idle manager thread or a
  // new one; there is no queue: 0x8000006c when none is idle and the maximum
  // is reached, 0x80000041 when no memory is left.
  //
  // A provider whose `count` workers stay reserved on manager threads.
  // Unless `async_reservation`, creation waits until all have started and
  // answers 0x8000006c when fewer did (more than 0x1000000: 0x8000006c).
  virtual result_t CreateThreadProvider(std::uint32_t count, bool async_reservation,
                                        IThreadProvider** out) = 0;

 protected:
  ~IThreadManager() = default;
};

struct IThreadPoolFactory : IObject {
  static constexpr iid_t kIid = 0xfe5341d4;
  // A ThreadPool2 on the manager's threads; `generator` may be null.
  // 0x80000046 for settings it refuses (see ThreadPoolSettings).
  virtual result_t CreateThreadPool(const ThreadPoolSettings* settings,
                                    IThreadContextGenerator* generator, IThreadPool** out) = 0;

 protected:
  ~IThreadPoolFactory() = default;
};

// The thread manager's construction interface.
struct IThreadManagerConstruct : IObject {
  static constexpr iid_t kIid = 0x9375d75a;
  // Once, before any other operation (they answer 0x8000006b until then).
  // 0x80000046 for null, 0x8000006c for a maximum above 0x1000000,
  // 0x8000006a the second time.
  virtual result_t Init(const ThreadManagerSettings* settings) = 0;

 protected:
  ~IThreadManagerConstruct() = default;
};

namespace class_ids {
inline constexpr clsid_t kThreadPool1 = 0x1b494082;
inline constexpr clsid_t kThreadManager = 0x88130f32;
}  // namespace class_ids

}  // namespace zun
