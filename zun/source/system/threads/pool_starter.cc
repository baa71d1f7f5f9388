/*
 * Runs pool workers as thread manager tasks, each start optionally triggering the next reserved
 * one, and counts active runs so that a caller can wait for them.
 */
#include "zun/source/system/threads/pool_starter.h"

namespace zun::services {

result_t PoolStarter::StartWorker() noexcept {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before RunTask, because the worker may run and end before that call returns.
    ++active_;
  }
  const result_t result = manager_->RunTask(this);
  if (Failed(result)) WorkerEnded();
  return result;
}

void PoolStarter::Run(void*) noexcept {
  // Lowered only by compare-and-swap, so concurrent chained starts never
  // start more workers than were reserved.
  std::uint32_t chained = chained_.load();
  while (chained > 0 && !chained_.compare_exchange_weak(chained, chained - 1)) {
  }
  if (chained > 0 && Failed(StartWorker())) {
    const std::uint32_t rest = chained_.exchange(0);
    // Includes the start that just failed: with chained at 3, the swap leaves 2, so three notices
    // go out.
    for (std::uint32_t i = 0; i <= rest; ++i) core_->ThreadStartFailed();
  }
  core_->RunWorker();
  WorkerEnded();
}

void PoolStarter::WorkerEnded() noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  --active_;
  changed_.notify_all();
}

// A worker waiting from inside its own Run must pass at least 1, since it is still counted.
void PoolStarter::WaitForWorkers(std::uint32_t remaining) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return active_ <= remaining; });
}

}  // namespace zun::services
