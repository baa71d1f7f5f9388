/*
 * Puts the IThreadPool interface on top of a PoolCore: settings are checked and turned into
 * limits, a core is created and given its first workers, and later calls are forwarded to it.
 * Until Start has set the core, the task calls answer kNotInitialized, while Shutdown and the
 * destructor do nothing.
 */
#include "zun/source/system/threads/thread_pool2.h"

#include <algorithm>

namespace zun::services {

ThreadPool2::~ThreadPool2() {
  if (core_) core_->Shutdown();
}

result_t ThreadPool2::LimitsFromSettings(const ThreadPoolSettings& settings,
                                         PoolLimits* limits) noexcept {
  // The unbounded marker becomes kMaxCount before the range check, which therefore judges a real
  // length and not the marker.
  const std::uint32_t queue = settings.taskQueueMaxLength == thread_limits::kUnboundedQueue
                                  ? thread_limits::kMaxCount
                                  : settings.taskQueueMaxLength;
  if (settings.maximumThreads < settings.minimumThreads || settings.maximumThreads == 0 ||
      settings.maximumThreads > thread_limits::kMaxCount || queue > thread_limits::kMaxCount) {
    return results::kInvalidArgument;
  }
  limits->minimum_threads = settings.minimumThreads;
  limits->maximum_threads = settings.maximumThreads;
  // The threads are added to the queue length: a queue of 10 with 4 threads gives a limit of 14.
  // An unbounded queue would pass kMaxCount here, and the minimum brings it back.
  limits->task_limit = std::min(queue + settings.maximumThreads, thread_limits::kMaxCount);
  limits->idle_timeout = settings.idleTimeout;
  return results::kOk;
}

result_t ThreadPool2::Start(IThreadManager* manager, const ThreadPoolSettings& settings,
                            IThreadContextGenerator* generator) noexcept {
  if (!manager || core_) return results::kInvalidArgument;
  PoolLimits limits;
  if (const result_t r = LimitsFromSettings(settings, &limits); Failed(r)) return r;
  manager_.Assign(manager);
  if (const result_t r =
          PoolCore::Create(PoolKind::kThreadPool2, limits, manager, generator, tracer(), &core_);
      Failed(r)) {
    return r;
  }
  // When this fails core_ stays set, so the destructor still shuts the core down.
  return core_->Reserve(settings.minimumThreads, settings.asyncReservation);
}

result_t ThreadPool2::AddTask(ITask* task, ITaskHandle** handle) noexcept {
  if (!core_) return results::kNotInitialized;
  return core_->AddTask(task, 0, false, handle);
}

result_t ThreadPool2::WaitForAllTasks() noexcept {
  if (!core_) return results::kNotInitialized;
  return core_->WaitForAllTasks();
}

result_t ThreadPool2::CancelAllTasks() noexcept {
  if (!core_) return results::kNotInitialized;
  core_->CancelQueued();
  return results::kOk;
}

result_t ThreadPool2::Shutdown() noexcept {
  if (core_) core_->Shutdown();
  return results::kOk;
}

}  // namespace zun::services
