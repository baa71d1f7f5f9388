// TaskWrapper: one added task as the thread services keep it, and the handle
// a ThreadPool2 caller holds (ITaskHandle).
//
// Its state moves only forward, by compare-and-swap, so a task can be
// cancelled or waited on without the pool's lock:
//   queued (0) -> handed to a worker (1) -> running (2) -> done (3)
//   queued (0) -> cancelled (5)
// Whoever wins a transition out of "queued" owns the task reference. Waiters
// sleep on the condition variable of the wrapper's wait stripe with the
// state as predicate, so every waiter wakes and no completion between a
// check and a wait is lost.
#pragma once

#include <atomic>
#include <cstdint>

#include "zun/source/system/threads/detail/intrusive_list.h"
#include "zun/source/system/threads/detail/wrapper_cache.h"
#include "zun/system/threads.h"

namespace zun::services {

class TaskWrapper final : public ITaskHandle, public detail::ListLinks {
 public:
  enum State : int { kQueued = 0, kHanded = 1, kRunning = 2, kDone = 3, kCancelled = 5 };

  // A queued wrapper holding a reference to `task`, with one reference for
  // the caller; null when no memory is left. With a `cache`, its block comes
  // from there when one waits and goes back there at the end: the cache
  // must outlive the wrapper (CountAsLiveObject lets it go).
  static TaskWrapper* Create(ITask* task, std::int32_t priority,
                             detail::WrapperCache* cache = nullptr) noexcept;

  std::uint32_t AddRef() noexcept override;
  std::uint32_t Release() noexcept override;
  // Answers only ITaskHandle's id (not 0).
  result_t QueryInterface(iid_t iid, void** out) noexcept override;
  result_t Wait() noexcept override;
  result_t Wait(std::uint32_t timeout_ms) noexcept override;
  result_t Cancel() noexcept override;

  // queued -> handed; false when it was cancelled.
  bool TryHand() noexcept;
  // queued -> cancelled, keeping the task reference; DropTask finishes the
  // cancel (outside the owner's lock: releasing a task may call back).
  bool TryCancel() noexcept;
  void DropTask() noexcept;

  // handed -> running, Run with `context`, then done. Answers 0, 0x80000040
  // when Run threw, or 0x8000006a (reported) when the wrapper was not handed.
  result_t Run(void* context) noexcept;

  // Counts the wrapper as a live object of the module from now on: called
  // when it is handed out as a handle, which may outlive its pool (and its
  // cache, so the wrapper's block goes back to the heap). (Inside
  // the thread services a wrapper never outlives the pool or manager that
  // counts already, and a shared count per task would only contend.)
  void CountAsLiveObject() noexcept;

  // The task's address, for lookups; valid after the reference is gone.
  const ITask* key() const noexcept { return key_; }
  std::int32_t priority() const noexcept { return priority_; }
  State state() const noexcept { return static_cast<State>(state_.load()); }
  // Whether this wrapper's task is running on the calling thread.
  bool RunsOnCallingThread() const noexcept;

  // The next older wrapper while this one waits in a pool's inbox.
  TaskWrapper* inbox_next = nullptr;

 private:
  TaskWrapper(ITask* task, std::int32_t priority) noexcept;
  ~TaskWrapper();

  // Wakes the waiters once the state is final. The caller holds a reference.
  void Finish(State state) noexcept;
  result_t WaitFor(std::uint32_t timeout_ms) noexcept;

  detail::WrapperCache* cache_ = nullptr;
  std::atomic<std::uint32_t> refs_{1};
  std::atomic<int> state_{kQueued};
  ITask* task_;  // owned by whoever moved the state out of "queued"
  const ITask* const key_;
  const std::int32_t priority_;
  std::atomic<std::uint32_t> runner_{0};  // thread id while running
  bool counted_ = false;
  std::atomic<int> waiters_{0};
};

}  // namespace zun::services
