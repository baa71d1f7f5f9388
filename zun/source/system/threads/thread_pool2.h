// ThreadPool2: the first-in-first-out pool that the thread manager makes
// (IThreadPoolFactory). Its callers hold task handles.
#pragma once

#include "zun/rtl/object.h"
#include "zun/source/system/threads/pool_core.h"
#include "zun/system/shutdown.h"
#include "zun/system/threads.h"

namespace zun::services {

class ThreadPool2 final : public ServiceObject<ThreadPool2, IThreadPool, IShutdown> {
 public:
  explicit ThreadPool2(IServiceLocator* locator) : ServiceObject(locator) {}
  ~ThreadPool2();

  // The pool's limits, checked: 0x80000046 for what a pool refuses.
  static result_t LimitsFromSettings(const ThreadPoolSettings& settings,
                                     PoolLimits* limits) noexcept;

  // Sets the pool up on `manager` and starts its minimum of workers (unless
  // asynchronous, waiting for them: 0x8000006c when fewer came up). Called
  // once, before the pool is handed out.
  result_t Start(IThreadManager* manager, const ThreadPoolSettings& settings,
                 IThreadContextGenerator* generator) noexcept;

  // IThreadPool
  result_t AddTask(ITask* task, ITaskHandle** handle) noexcept override;
  result_t WaitForAllTasks() noexcept override;
  result_t CancelAllTasks() noexcept override;
  // IShutdown
  result_t Shutdown() noexcept override;

 private:
  InterfacePtr<IThreadManager> manager_;
  InterfacePtr<PoolCore> core_;
};

}  // namespace zun::services
