// ThreadManager (class 0x88130f32): the process's one source of threads. It
// runs single tasks on its workers without a queue, and makes the thread
// owners other components hold: ThreadPool2 pools and thread providers.
#pragma once

#include <atomic>

#include "zun/rtl/object.h"
#include "zun/source/system/threads/manager_core.h"
#include "zun/system/shutdown.h"
#include "zun/system/threads.h"

namespace zun::services {

class ThreadManager final : public ServiceObject<ThreadManager, IThreadManager, IThreadPoolFactory,
                                                 IThreadManagerConstruct, IShutdown> {
 public:
  static constexpr clsid_t kClassId = class_ids::kThreadManager;

  explicit ThreadManager(IServiceLocator* locator) : ServiceObject(locator) {}
  ~ThreadManager();

  // IThreadProvider, IThreadManager
  result_t RunTask(ITask* task) noexcept override;
  result_t CreateThreadProvider(std::uint32_t count, bool async_reservation,
                                IThreadProvider** out) noexcept override;
  // IThreadPoolFactory
  result_t CreateThreadPool(const ThreadPoolSettings* settings, IThreadContextGenerator* generator,
                            IThreadPool** out) noexcept override;
  // IThreadManagerConstruct
  result_t Init(const ThreadManagerSettings* settings) noexcept override;
  // IShutdown: ends the manager's threads once the tasks on them have
  // returned (the workers of pools and providers included: shut those down
  // first).
  result_t Shutdown() noexcept override;

 private:
  enum State : int { kCreated = 0, kInitialising = 1, kRunning = 2 };

  ManagerCore* running_core() const noexcept {
    return state_.load(std::memory_order_acquire) == kRunning ? core_.get() : nullptr;
  }

  std::atomic<int> state_{kCreated};
  InterfacePtr<ManagerCore> core_;  // written while initialising
};

}  // namespace zun::services
