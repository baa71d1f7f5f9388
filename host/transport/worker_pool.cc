#include "host/transport/worker_pool.h"

#include <algorithm>
#include <utility>

namespace zunhost::transport {

namespace {
thread_local const WorkerPool* current_pool = nullptr;
}  // namespace

std::shared_ptr<WorkerPool> WorkerPool::Make(std::uint32_t max_threads) {
  return std::shared_ptr<WorkerPool>(new WorkerPool(std::max<std::uint32_t>(max_threads, 1)));
}

WorkerPool::~WorkerPool() {
  // Every thread holds the pool, so none is left here; Stop joined or
  // detached each of them.
}

bool WorkerPool::Post(Job& job) noexcept {
  {
    std::lock_guard guard(lock_);
    if (!Queue(job)) return false;
  }
  // Woken without the lock held, so the worker does not wake into a
  // locked mutex.
  wake_.notify_one();
  return true;
}

bool WorkerPool::Queue(Job& job) noexcept {
  if (stopping_) return false;
  try {
    jobs_.push_back(std::move(job));
  } catch (...) {
    return false;
  }
  // Each idle worker takes one job; more jobs than idle workers means the
  // rest would wait for a running one, which may be waiting for them.
  if (jobs_.size() > idle_ && threads_.size() < max_threads_) {
    try {
      threads_.reserve(threads_.size() + 1);
      threads_.emplace_back(&WorkerPool::Run, shared_from_this());
    } catch (...) {
      if (threads_.empty()) {
        job = std::move(jobs_.back());
        jobs_.pop_back();
        return false;
      }
    }
  }
  return true;
}

void WorkerPool::Run(std::shared_ptr<WorkerPool> self) noexcept {
  current_pool = self.get();
  std::unique_lock guard(self->lock_);
  for (;;) {
    ++self->idle_;
    self->wake_.wait(guard, [&] { return self->stopping_ || !self->jobs_.empty(); });
    --self->idle_;
    if (self->stopping_) break;
    Job job = std::move(self->jobs_.front());
    self->jobs_.pop_front();
    guard.unlock();
    job();
    // Whatever the job holds goes before the lock is taken again: its
    // release may reach this pool.
    job = nullptr;
    guard.lock();
  }
  guard.unlock();
  current_pool = nullptr;
}

void WorkerPool::Stop() noexcept {
  std::deque<Job> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    dropped.swap(jobs_);
    threads.swap(threads_);
    wake_.notify_all();
  }
  dropped.clear();
  const auto self = std::this_thread::get_id();
  for (std::thread& thread : threads) {
    if (thread.get_id() == self)
      thread.detach();
    else
      thread.join();
  }
}

bool WorkerPool::OnWorkerThread() const noexcept { return current_pool == this; }

std::size_t WorkerPool::thread_count() const noexcept {
  std::lock_guard guard(lock_);
  return threads_.size();
}

}  // namespace zunhost::transport
