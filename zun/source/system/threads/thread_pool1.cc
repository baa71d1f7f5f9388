/*
 * Puts a priority pool's public calls in front of a PoolCore, which queues the tasks and keeps the
 * limits in force. Init checks the parameters, fetches the thread manager from the locator,
 * creates the core and only then publishes the running state. Calls that need the core answer
 * kNotInitialized before that, whereas GetParams reports defaults and Shutdown succeeds.
 */
#include "zun/source/system/threads/thread_pool1.h"

#include <algorithm>

#include "zun/source/system/threads/context_generator.h"

namespace zun::services {

// Tests core_ rather than the state, since a pool whose Init never reached the core's creation has
// nothing to shut down.
ThreadPool1::~ThreadPool1() {
  if (core_) core_->Shutdown();
}

// Writes to `limits` only once every check has passed. A minimum of zero threads is accepted, a
// maximum of zero is not.
result_t ThreadPool1::LimitsFromParams(const ThreadPoolParams& params,
                                       PoolLimits* limits) noexcept {
  const std::uint32_t queue = params.TasksQueueMaxLen == thread_limits::kUnboundedQueue
                                  ? thread_limits::kMaxCount
                                  : params.TasksQueueMaxLen;
  if (params.AllowTerminating || params.MaximumThreads < params.MinimumThreads ||
      params.MaximumThreads == 0 || params.MaximumThreads > thread_limits::kMaxCount ||
      queue > thread_limits::kMaxCount) {
    return results::kInvalidArgument;
  }
  limits->minimum_threads = params.MinimumThreads;
  limits->maximum_threads = params.MaximumThreads;
  // The limit covers the queue plus one task for each thread: a queue of 10 with at most 4 threads
  // gives 14. The sum is capped at kMaxCount, which is also where an unbounded queue ends up.
  limits->task_limit = std::min(queue + params.MaximumThreads, thread_limits::kMaxCount);
  limits->idle_timeout = params.MaxIdleTimeout;
  return results::kOk;
}

result_t ThreadPool1::Init(const ThreadPoolParams* params,
                           IThreadContextGenerator* generator) noexcept {
  int expected = kCreated;
  if (!state_.compare_exchange_strong(expected, kInitialising)) return results::kInvalidState;
  // A failure after the claim is final: the state never returns to kCreated, so a later Init gets
  // kInvalidState even with good parameters.
  auto fail = [this](result_t r) {
    state_.store(kFailed, std::memory_order_release);
    return r;
  };
  // Null parameters are allowed and keep the default limits and priority 0.
  if (params) {
    if (const result_t r = LimitsFromParams(*params, &limits_); Failed(r)) return fail(r);
    priority_.store(params->DefaultThreadPriority);
  }
  if (const result_t r = locator()->GetInterface(IThreadManager::kIid, 0, manager_.OutVoid());
      Failed(r)) {
    return fail(r);
  }
  if (!manager_) return fail(results::kNoInterface);
  // The core is given a plain pointer to the manager, while manager_ keeps the reference. Because
  // core_ is declared after manager_, it is released first when the pool is destroyed.
  if (const result_t r = PoolCore::Create(PoolKind::kThreadPool1, limits_, manager_.get(),
                                          generator, tracer(), &core_);
      Failed(r)) {
    return fail(r);
  }
  state_.store(kRunning, std::memory_order_release);
  return results::kOk;
}

result_t ThreadPool1::Init(const ThreadPoolParams* params) noexcept {
  return Init(params, &DefaultContextGenerator());
}

result_t ThreadPool1::GetParams(ThreadPoolParams* out) noexcept {
  if (!out) return results::kInvalidArgument;
  PoolCore* core = running_core();
  // Asks the core and not limits_, because SetParams changes the core's limits and leaves limits_
  // as Init set it.
  const PoolLimits limits = core ? core->limits() : PoolLimits{};
  *out = ThreadPoolParams{};
  out->MinimumThreads = limits.minimum_threads;
  out->MaximumThreads = limits.maximum_threads;
  out->DefaultThreadPriority = core ? priority_.load() : 0;
  out->AllowTerminating = false;
  // This is the combined limit, not the queue length passed in: 10 with 4 threads reads back as
  // 14.
  out->TasksQueueMaxLen = limits.task_limit;
  out->MaxIdleTimeout = limits.idle_timeout;
  return results::kOk;
}

result_t ThreadPool1::SetParams(const ThreadPoolParams* params) noexcept {
  PoolCore* core = running_core();
  if (!core) return results::kNotInitialized;
  if (!params) return results::kInvalidArgument;
  PoolLimits limits;
  // Checked into a local first, so refused parameters leave the running pool as it was.
  if (const result_t r = LimitsFromParams(*params, &limits); Failed(r)) return r;
  core->set_limits(limits);
  priority_.store(params->DefaultThreadPriority);
  return results::kOk;
}

result_t ThreadPool1::AddTask(ITask* task, std::int32_t priority) noexcept {
  PoolCore* core = running_core();
  if (!core) return results::kNotInitialized;
  return core->AddTask(task, priority, false, nullptr);
}

void ThreadPool1::AddTasks(ITask* const* tasks, std::size_t count, std::int32_t priority,
                           result_t* answers) noexcept {
  PoolCore* core = running_core();
  for (std::size_t done = 0; done < count;) {
    // The core takes at most kMaxBatch tasks a call, so one task more than two full batches makes
    // three calls, the last with a single task. `answers` advances in step with `tasks`, which
    // keeps answers[i] the result of task i.
    const std::size_t step = std::min(count - done, PoolCore::kMaxBatch);
    if (core) {
      core->AddTasks(tasks + done, step, priority, answers + done);
    } else {
      // Every task still gets an answer when the pool isn't running.
      std::fill(answers + done, answers + done + step, results::kNotInitialized);
    }
    done += step;
  }
}

void AddTasksToPool(IThreadPool1* pool, ITask* const* tasks, std::size_t count,
                    std::int32_t priority, result_t* answers) noexcept {
  if (auto* own = dynamic_cast<ThreadPool1*>(pool)) {
    own->AddTasks(tasks, count, priority, answers);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) answers[i] = pool->AddTask(tasks[i], priority);
}

result_t ThreadPool1::AddTaskIfAbsent(ITask* task, std::int32_t priority) noexcept {
  PoolCore* core = running_core();
  if (!core) return results::kNotInitialized;
  // Differs from AddTask only in the true flag, which asks the core to check for the task's
  // presence.
  return core->AddTask(task, priority, true, nullptr);
}

result_t ThreadPool1::WaitForTask(ITask* task) noexcept {
  PoolCore* core = running_core();
  if (!core) return results::kNotInitialized;
  return core->WaitForTask(task);
}

result_t ThreadPool1::CancelTask(ITask* task) noexcept {
  PoolCore* core = running_core();
  if (!core) return results::kNotInitialized;
  return core->CancelTask(task);
}

result_t ThreadPool1::GetTaskState(ITask* task, std::uint32_t* state) noexcept {
  PoolCore* core = running_core();
  if (!core) return results::kNotInitialized;
  if (!task || !state) return results::kInvalidArgument;
  *state = core->GetTaskState(task);
  return results::kOk;
}

result_t ThreadPool1::WaitForAllTasks() noexcept {
  PoolCore* core = running_core();
  if (!core) return results::kNotInitialized;
  return core->WaitForAllTasks();
}

result_t ThreadPool1::CancelAllTasks() noexcept {
  PoolCore* core = running_core();
  if (!core) return results::kNotInitialized;
  // Cancelling comes first so that the wait isn't spent on running the whole queue; it then covers
  // what could no longer be cancelled.
  core->CancelQueued();
  return core->WaitForAllTasks();
}

result_t ThreadPool1::Shutdown() noexcept {
  // The state stays kRunning, so later calls still reach the core and get its answer, not
  // kNotInitialized.
  if (PoolCore* core = running_core()) core->Shutdown();
  return results::kOk;
}

}  // namespace zun::services
