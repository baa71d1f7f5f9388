/*
 * Runs tasks on a PoolCore of the kThreadProvider kind: Start creates the core and reserves its
 * workers, RunTask passes tasks on without asking for a handle, and both Shutdown and the
 * destructor stop the core if there is one.
 */
#include "zun/source/system/threads/thread_provider.h"

namespace zun::services {

ThreadProvider::~ThreadProvider() {
  if (core_) core_->Shutdown();
}

result_t ThreadProvider::Start(IThreadManager* manager, std::uint32_t count, bool async) noexcept {
  if (!manager || core_) return results::kInvalidArgument;
  // Tested before a member is set, so a refused count leaves the provider as it was.
  if (count > thread_limits::kMaxCount) return results::kInsufficientResources;
  manager_.Assign(manager);
  PoolLimits limits;
  limits.minimum_threads = count;
  limits.maximum_threads = thread_limits::kMaxCount;  // the manager bounds it
  if (const result_t r =
          PoolCore::Create(PoolKind::kThreadProvider, limits, manager, nullptr, tracer(), &core_);
      Failed(r)) {
    return r;
  }
  return core_->Reserve(count, async);
}

result_t ThreadProvider::RunTask(ITask* task) noexcept {
  if (!core_) return results::kNotInitialized;
  return core_->AddTask(task, 0, false, nullptr);
}

result_t ThreadProvider::Shutdown() noexcept {
  if (core_) core_->Shutdown();
  return results::kOk;
}

}  // namespace zun::services
