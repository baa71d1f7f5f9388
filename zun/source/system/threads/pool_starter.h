// PoolStarter: how a pool or a provider gets its workers. It is the task the
// pool gives the thread manager for each worker; its Run is one worker run
// of the pool on a manager thread.
//
// A reservation starts its workers as a chain: each new worker first starts
// the next one, so the caller waits for one start, not for all of them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "zun/rtl/object.h"
#include "zun/source/system/threads/pool_core.h"
#include "zun/system/threads.h"

namespace zun::services {

class PoolStarter final : public HeapObject<PoolStarter, ITask> {
 public:
  // `manager` is not counted: the pool that owns the starter holds it, and
  // every start happens while that pool waits for its workers. So the last
  // reference to the manager never goes with a starter on a manager thread.
  PoolStarter(PoolCore* core, IThreadManager* manager) noexcept : core_(core), manager_(manager) {}

  // Asks the manager to run one more worker; its answer.
  result_t StartWorker() noexcept;
  // How many more workers the next runs start before their own.
  void set_chained_starts(std::uint32_t count) noexcept { chained_.store(count); }
  // Returns once at most `remaining` workers of this starter still run.
  void WaitForWorkers(std::uint32_t remaining) noexcept;

  void Run(void* context) noexcept override;

 private:
  void WorkerEnded() noexcept;

  // Keeps the core alive while any worker runs.
  const InterfacePtr<PoolCore> core_;
  IThreadManager* const manager_;
  std::atomic<std::uint32_t> chained_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint32_t active_ = 0;  // asked for and not yet ended
};

}  // namespace zun::services
