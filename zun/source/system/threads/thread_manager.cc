/*
 * Turns calls on the manager into work for one ManagerCore, which Init builds and publishes
 * through an atomic state. Until that state says running, tasks and creation requests are refused
 * with kNotInitialized, while Shutdown simply succeeds. Pools and providers are made through the
 * locator and then started with this manager, so a failed start drops the new object and leaves
 * the caller's out pointer null.
 */
#include "zun/source/system/threads/thread_manager.h"

#include <new>

#include "zun/source/system/threads/thread_pool2.h"
#include "zun/source/system/threads/thread_provider.h"

namespace zun::services {

ThreadManager::~ThreadManager() {
  if (core_) core_->Shutdown();
}

result_t ThreadManager::Init(const ThreadManagerSettings* settings) noexcept {
  if (!settings) return results::kInvalidArgument;
  if (settings->maximumThreads > thread_limits::kMaxCount) return results::kInsufficientResources;
  int expected = kCreated;
  // The settings are checked before this claim, so a refused call leaves the manager ready for
  // another Init. Of two concurrent calls one wins the exchange and the other gets kInvalidState.
  if (!state_.compare_exchange_strong(expected, kInitialising)) return results::kInvalidState;
  core_ = InterfacePtr<ManagerCore>::Adopt(new (std::nothrow) ManagerCore(
      InterfacePtr<ITracer>(tracer()), settings->maximumThreads, settings->idleTimeout));
  if (!core_) {
    // Gives the claim back, so Init can be tried again.
    state_.store(kCreated);
    return results::kOutOfMemory;
  }
  // Pairs with the acquire load in running_core: a thread that reads kRunning also sees core_.
  state_.store(kRunning, std::memory_order_release);
  return results::kOk;
}

result_t ThreadManager::RunTask(ITask* task) noexcept {
  ManagerCore* core = running_core();
  if (!core) return results::kNotInitialized;
  return core->RunTask(task);
}

result_t ThreadManager::CreateThreadProvider(std::uint32_t count, bool async_reservation,
                                             IThreadProvider** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  ManagerCore* core = running_core();
  if (!core) return results::kNotInitialized;
  // Shutdown leaves the state at kRunning, so running_core still returns the core and the core
  // itself has to tell that it is stopping.
  if (core->stopping()) return results::kInvalidState;
  ThreadProvider* provider = nullptr;
  if (const result_t r = CreateObject(locator(), &provider); Failed(r)) return r;
  if (const result_t r = provider->Start(this, count, async_reservation); Failed(r)) {
    provider->Release();
    return r;
  }
  *out = provider;
  return results::kOk;
}

result_t ThreadManager::CreateThreadPool(const ThreadPoolSettings* settings,
                                         IThreadContextGenerator* generator,
                                         IThreadPool** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  if (!settings) return results::kInvalidArgument;
  ManagerCore* core = running_core();
  if (!core) return results::kNotInitialized;
  if (core->stopping()) return results::kInvalidState;
  PoolLimits limits;
  if (const result_t r = ThreadPool2::LimitsFromSettings(*settings, &limits); Failed(r)) return r;
  ThreadPool2* pool = nullptr;
  if (const result_t r = CreateObject(locator(), &pool); Failed(r)) return r;
  if (const result_t r = pool->Start(this, *settings, generator); Failed(r)) {
    pool->Release();
    return r;
  }
  *out = pool;
  return results::kOk;
}

result_t ThreadManager::Shutdown() noexcept {
  if (ManagerCore* core = running_core()) core->Shutdown();
  return results::kOk;
}

}  // namespace zun::services
