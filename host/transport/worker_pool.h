// The threads that run one side's incoming requests.
//
// Calls nest: a request may make a call back to the peer and wait while the
// peer calls this side again. So a job never waits for a free worker while
// the pool may grow: when no worker is idle a new one starts, up to
// `max_threads`; the pool then keeps them. Beyond that bound jobs queue.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zunhost::transport {

class WorkerPool : public std::enable_shared_from_this<WorkerPool> {
 public:
  using Job = std::function<void()>;

  // No thread runs before the first job; `max_threads` is at least 1.
  static std::shared_ptr<WorkerPool> Make(std::uint32_t max_threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // Queues `job`, starting a thread when none is idle. False once stopped,
  // or when no thread runs and none could be started: `job` then stays with
  // the caller.
  bool Post(Job& job) noexcept;

  // Refuses new jobs, drops the queued ones, lets running jobs finish and
  // joins every thread. Called by one of the pool's own threads, that one
  // is detached instead: it leaves as soon as its job returns, touching
  // nothing but the pool it keeps alive.
  void Stop() noexcept;

  // True on a thread of this pool.
  bool OnWorkerThread() const noexcept;
  std::size_t thread_count() const noexcept;

 private:
  explicit WorkerPool(std::uint32_t max_threads) noexcept : max_threads_(max_threads) {}
  static void Run(std::shared_ptr<WorkerPool> self) noexcept;
  // Post's part under the lock.
  bool Queue(Job& job) noexcept;

  const std::uint32_t max_threads_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<std::thread> threads_;
  std::uint32_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace zunhost::transport
