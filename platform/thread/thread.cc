#include "platform/thread/thread.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/sync/timed_wait.h"
#include "platform/thread/thread_id.h"

namespace zun::platform {
namespace {

// What the new thread and its owner share; the last of the two frees it, so a
// thread may outlive its object.
struct SharedState {
  explicit SharedState(Thread::Body b) : body(std::move(b)) {}

  Thread::Body body;
  std::mutex mutex;
  std::condition_variable changed;
  std::uint32_t id = 0;  // 0 until the thread has started
  bool done = false;
  std::uint32_t exit_code = kStillActive;
};

void* ThreadEntry(void* arg) {
  std::shared_ptr<SharedState>* handed = static_cast<std::shared_ptr<SharedState>*>(arg);
  std::shared_ptr<SharedState> state = std::move(*handed);
  delete handed;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->id = GetCurrentThreadId();
  }
  state->changed.notify_all();

  std::uint32_t exit_code;
  try {
    exit_code = state->body();
  } catch (...) {
    ZUN_INTERNAL_CHECK_FAILED();
    exit_code = kThreadExceptionExitCode;
  }
  state->body = nullptr;  // whatever it captured goes now, not with the owner
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->exit_code = exit_code;
    state->done = true;
  }
  state->changed.notify_all();
  return nullptr;
}

std::size_t RoundStackSize(std::size_t requested) {
  // PTHREAD_STACK_MIN is a sysconf call on current C libraries.
  const auto minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  std::size_t size = requested < minimum ? minimum : requested;
  long page = ::sysconf(_SC_PAGESIZE);
  std::size_t page_size = page > 0 ? static_cast<std::size_t>(page) : 4096;
  if (size > std::numeric_limits<std::size_t>::max() - page_size) return 0;
  return (size + page_size - 1) / page_size * page_size;
}

// Threads started and not yet reaped by a join.
std::atomic<std::uint32_t> g_not_joined{0};

}  // namespace

struct Thread::Impl {
  std::shared_ptr<SharedState> state;
  pthread_t handle{};
  std::mutex join_mutex;
  bool reaped = false;

  // After a successful join: the thread has left this image's code for good.
  void MarkReaped() noexcept {
    reaped = true;
    g_not_joined.fetch_sub(1, std::memory_order_release);
  }

  // The objects destroyed on their own threads, whose joins JoinReleased
  // makes.
  Impl* next_released = nullptr;
  static inline std::mutex released_mutex;
  static inline Impl* released = nullptr;

  // When this image's statics go (the process ends), nothing will join the
  // threads still waiting for it any longer: they are detached.
  struct DetachAtExit {
    ~DetachAtExit() {
      std::lock_guard<std::mutex> lock(released_mutex);
      while (Impl* impl = released) {
        released = impl->next_released;
        ::pthread_detach(impl->handle);
        delete impl;
      }
    }
  };
  static inline DetachAtExit detach_at_exit;
};

Thread::Thread(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}

std::unique_ptr<Thread> Thread::Start(Body body, std::size_t stack_size) noexcept {
  if (!body) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  JoinReleased();  // so that ended threads do not pile up unjoined
  std::unique_ptr<Thread> thread;
  std::shared_ptr<SharedState>* handed = nullptr;
  try {
    auto impl = std::make_unique<Impl>();
    impl->state = std::make_shared<SharedState>(std::move(body));
    thread.reset(new Thread(std::move(impl)));
    handed = new std::shared_ptr<SharedState>(thread->impl_->state);
  } catch (...) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  Impl& impl = *thread->impl_;

  pthread_attr_t attr;
  int rc = ::pthread_attr_init(&attr);
  if (rc == 0) {
    if (stack_size != 0) {
      std::size_t rounded = RoundStackSize(stack_size);
      rc = rounded ? ::pthread_attr_setstacksize(&attr, rounded) : EINVAL;
    }
    if (rc == 0) {
      g_not_joined.fetch_add(1, std::memory_order_relaxed);
      rc = ::pthread_create(&impl.handle, &attr, &ThreadEntry, handed);
      if (rc != 0) g_not_joined.fetch_sub(1, std::memory_order_relaxed);
    }
    ::pthread_attr_destroy(&attr);
  }
  if (rc != 0) {
    delete handed;
    impl.reaped = true;  // nothing to join
    SetLastErrorFromErrno(rc);
    return nullptr;
  }

  // Thread ids are known at once, as callers expect of a started thread.
  {
    std::unique_lock<std::mutex> lock(impl.state->mutex);
    impl.state->changed.wait(lock, [&] { return impl.state->id != 0; });
  }
  return thread;
}

Thread::~Thread() {
  if (!impl_) return;
  {
    std::lock_guard<std::mutex> lock(impl_->join_mutex);
    if (impl_->reaped) return;
    if (!::pthread_equal(impl_->handle, ::pthread_self())) {
      ::pthread_join(impl_->handle, nullptr);
      impl_->MarkReaped();
      return;
    }
  }
  // On the thread itself, which goes on running this image's code after its
  // object is gone: another thread makes the join.
  std::lock_guard<std::mutex> lock(Impl::released_mutex);
  impl_->next_released = Impl::released;
  Impl::released = impl_.release();
}

WaitOutcome Thread::Wait(std::uint32_t timeout_ms) noexcept {
  SharedState& state = *impl_->state;
  std::unique_lock<std::mutex> lock(state.mutex);
  return detail::TimedWait(state.changed, lock, timeout_ms, [&] { return state.done; })
             ? WaitOutcome::kSignaled
             : WaitOutcome::kTimeout;
}

bool Thread::Join() noexcept {
  // Tested before taking the join lock, which another joiner may hold while
  // it waits for this very thread.
  if (::pthread_equal(impl_->handle, ::pthread_self())) return FailWith(kErrorPossibleDeadlock);
  std::lock_guard<std::mutex> lock(impl_->join_mutex);
  if (impl_->reaped) return true;
  int rc = ::pthread_join(impl_->handle, nullptr);
  if (rc != 0) {
    SetLastErrorFromErrno(rc);
    return false;
  }
  impl_->MarkReaped();
  return true;
}

std::uint32_t Thread::JoinReleased() noexcept {
  std::lock_guard<std::mutex> lock(Impl::released_mutex);
  for (Impl** link = &Impl::released; *link;) {
    Impl* impl = *link;
    if (::pthread_tryjoin_np(impl->handle, nullptr) != 0) {  // still running
      link = &impl->next_released;
      continue;
    }
    *link = impl->next_released;
    impl->MarkReaped();
    delete impl;
  }
  return g_not_joined.load(std::memory_order_acquire);
}

std::uint32_t Thread::id() const noexcept {
  std::lock_guard<std::mutex> lock(impl_->state->mutex);
  return impl_->state->id;
}

std::uint32_t Thread::GetExitCode() const noexcept {
  std::lock_guard<std::mutex> lock(impl_->state->mutex);
  return impl_->state->exit_code;
}

}  // namespace zun::platform
