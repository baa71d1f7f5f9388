/*
 * Takes one task from the queue to its end while other threads may wait for it or cancel it.
 * Create takes a reference to the task. One compare-and-swap out of "queued" then decides between
 * two paths, TryHand followed by Run or TryCancel followed by DropTask, and each path gives the
 * task reference back before Finish stores the final state. WaitFor sleeps on a stripe found from
 * the wrapper's address and lets its own state, not the wake-up, decide whether it is done. The
 * reference count is separate from that state and governs only the wrapper's memory.
 */
#include "zun/source/system/threads/task_wrapper.h"

#include <chrono>
#include <new>
#include <utility>

#include "platform/check/internal_check.h"
#include "platform/sync/waitable.h"
#include "platform/thread/thread_id.h"
#include "zun/source/system/threads/detail/wait_stripes.h"
#include "zun/rtl/live_objects.h"

namespace zun::services {

TaskWrapper* TaskWrapper::Create(ITask* task, std::int32_t priority,
                                 detail::WrapperCache* cache) noexcept {
  TaskWrapper* wrapper = nullptr;
  if (void* block = cache ? cache->Take() : nullptr) {
    // A cached block is raw memory, so the wrapper is built in place; without a block the heap is
    // tried, and nothrow turns exhaustion into null.
    wrapper = new (block) TaskWrapper(task, priority);
  } else {
    wrapper = new (std::nothrow) TaskWrapper(task, priority);
  }
  if (wrapper) wrapper->cache_ = cache;
  return wrapper;
}

TaskWrapper::TaskWrapper(ITask* task, std::int32_t priority) noexcept
    : task_(task), key_(task), priority_(priority) {
  task_->AddRef();
}

TaskWrapper::~TaskWrapper() {
  // A wrapper dropped while still queued never ran; its task goes with it.
  if (task_) task_->Release();
  if (counted_) LiveObjects::Decrement();
}

void TaskWrapper::CountAsLiveObject() noexcept {
  if (!counted_) LiveObjects::Increment();
  counted_ = true;
  cache_ = nullptr;
}

std::uint32_t TaskWrapper::AddRef() noexcept {
  const std::uint32_t old = refs_.fetch_add(1, std::memory_order_relaxed);
  if (old == 0) ZUN_INTERNAL_CHECK_FAILED();
  return old + 1;
}

std::uint32_t TaskWrapper::Release() noexcept {
  const std::uint32_t old = refs_.fetch_sub(1, std::memory_order_acq_rel);
  if (old == 0) {
    // Undoes the subtraction: 0 had wrapped to 0xFFFFFFFF, and adding 1 makes it 0 again.
    refs_.fetch_add(1, std::memory_order_relaxed);
    ZUN_INTERNAL_CHECK_FAILED();
    return 0;
  }
  if (old == 1) {
    if (detail::WrapperCache* cache = cache_) {
      // Ends the object but keeps its block for the cache. The cache pointer was copied beforehand
      // because members cannot be read after this.
      this->~TaskWrapper();
      cache->Put(this);
    } else {
      delete this;
    }
  }
  return old - 1;
}

result_t TaskWrapper::QueryInterface(iid_t iid, void** out) noexcept {
  if (!out) return results::kInvalidArgument;
  if (iid != ITaskHandle::kIid) {
    *out = nullptr;
    return results::kNoInterface;
  }
  *out = static_cast<ITaskHandle*>(this);
  AddRef();
  return results::kOk;
}

bool TaskWrapper::TryHand() noexcept {
  int expected = kQueued;
  return state_.compare_exchange_strong(expected, kHanded);
}

bool TaskWrapper::TryCancel() noexcept {
  int expected = kQueued;
  return state_.compare_exchange_strong(expected, kCancelled);
}

void TaskWrapper::DropTask() noexcept {
  // The exchange leaves null behind, so the destructor does not release the task a second time.
  if (ITask* task = std::exchange(task_, nullptr)) task->Release();
  Finish(kCancelled);
}

result_t TaskWrapper::Cancel() noexcept {
  if (TryCancel()) {
    DropTask();
    return results::kOk;
  }
  // Losing the race is still a success if another caller cancelled first; handed, running and done
  // are all too late.
  return state_.load() == kCancelled ? results::kOk : results::kInvalidState;
}

result_t TaskWrapper::Run(void* context) noexcept {
  int expected = kHanded;
  if (!state_.compare_exchange_strong(expected, kRunning)) {
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kInvalidState;
  }
  runner_.store(platform::GetCurrentThreadId(), std::memory_order_relaxed);
  result_t result = results::kOk;
  try {
    task_->Run(context);
  } catch (...) {
    result = results::kUnexpected;
  }
  // Released before Finish, so a waiter that wakes finds the task already given back.
  std::exchange(task_, nullptr)->Release();
  runner_.store(0, std::memory_order_relaxed);
  Finish(kDone);
  return result;
}

bool TaskWrapper::RunsOnCallingThread() const noexcept {
  // Only the running thread itself can see its own id here.
  return state_.load() == kRunning &&
         runner_.load(std::memory_order_relaxed) == platform::GetCurrentThreadId();
}

void TaskWrapper::Finish(State state) noexcept {
  // The state store and the waiter count load are both sequentially
  // consistent, as are the waiter's increment and state load: either the
  // waiter sees the final state, or this side sees the waiter and wakes it
  // under the lock.
  state_.store(state);
  if (waiters_.load() != 0) {
    detail::WaitStripe& stripe = detail::WaitStripeOf(this);
    std::lock_guard<std::mutex> lock(stripe.mutex);
    stripe.changed.notify_all();
  }
}

result_t TaskWrapper::Wait() noexcept { return WaitFor(platform::kInfinite); }

result_t TaskWrapper::Wait(std::uint32_t timeout_ms) noexcept { return WaitFor(timeout_ms); }

result_t TaskWrapper::WaitFor(std::uint32_t timeout_ms) noexcept {
  // A task waiting for itself would block the very thread that has to reach Finish.
  if (RunsOnCallingThread()) return results::kInvalidState;
  auto finished = [this] {
    const int s = state_.load();
    return s == kDone || s == kCancelled;
  };
  detail::WaitStripe& stripe = detail::WaitStripeOf(this);
  std::unique_lock<std::mutex> lock(stripe.mutex);
  // Counted under the stripe's lock, which is given up only on falling asleep, so Finish cannot
  // notify between the check and the sleep.
  waiters_.fetch_add(1);
  bool done = true;
  if (timeout_ms == platform::kInfinite) {
    stripe.changed.wait(lock, finished);
  } else {
    // A timeout of 0 still checks the state: kOk when it is final, kTimeout otherwise.
    done = stripe.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), finished);
  }
  waiters_.fetch_sub(1);
  return done ? results::kOk : results::kTimeout;
}

}  // namespace zun::services
