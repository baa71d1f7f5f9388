// ThreadProvider: runs tasks on a reservation of workers that stay, plus
// more on demand that leave as soon as they find nothing to do. Made by the
// thread manager (CreateThreadProvider).
#pragma once

#include <cstdint>

#include "zun/rtl/object.h"
#include "zun/source/system/threads/pool_core.h"
#include "zun/system/shutdown.h"
#include "zun/system/threads.h"

namespace zun::services {

class ThreadProvider final : public ServiceObject<ThreadProvider, IThreadProvider, IShutdown> {
 public:
  explicit ThreadProvider(IServiceLocator* locator) : ServiceObject(locator) {}
  ~ThreadProvider();

  // Reserves `count` workers on `manager` (at most 0x1000000, else
  // 0x8000006c); unless `async`, waits until they run and answers
  // 0x8000006c when fewer could start. Called once, before the provider is
  // handed out.
  result_t Start(IThreadManager* manager, std::uint32_t count, bool async) noexcept;

  // IThreadProvider
  result_t RunTask(ITask* task) noexcept override;
  // IShutdown
  result_t Shutdown() noexcept override;

 private:
  InterfacePtr<IThreadManager> manager_;
  InterfacePtr<PoolCore> core_;
};

}  // namespace zun::services
