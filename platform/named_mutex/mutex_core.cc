#include "platform/named_mutex/mutex_core.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>

#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/thread/thread_id.h"

// ThreadSanitizer's runtime does not intercept pthread_mutex_clocklock; a
// lock taken through it would be invisible to the race detector.
#if defined(__SANITIZE_THREAD__)
#define ZUN_NAMED_MUTEX_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZUN_NAMED_MUTEX_TSAN 1
#endif
#endif

namespace zun::platform::detail {
namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(MutexCore::native));
static_assert(alignof(pthread_mutex_t) <= alignof(MutexCore));
static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free);

pthread_mutex_t* Native(MutexCore& core) noexcept {
  return std::launder(reinterpret_cast<pthread_mutex_t*>(core.native));
}

// The owner record is read by threads that do not own the mutex. Relaxed is
// enough: a thread compares it with its own ids, which only it writes, or
// reads it when closing, after whatever ordered the handle's last use.
void Store(std::uint32_t& field, std::uint32_t value) noexcept {
  std::atomic_ref<std::uint32_t>(field).store(value, std::memory_order_relaxed);
}
std::uint32_t Load(const std::uint32_t& field) noexcept {
  return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(field))
      .load(std::memory_order_relaxed);
}

timespec DeadlineAfter(clockid_t clock, std::uint32_t timeout_ms) noexcept {
  timespec t;
  ::clock_gettime(clock, &t);
  t.tv_sec += timeout_ms / 1000;
  t.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

int TimedLock(pthread_mutex_t* mutex, std::uint32_t timeout_ms) noexcept {
#if defined(ZUN_NAMED_MUTEX_TSAN)
  const timespec deadline = DeadlineAfter(CLOCK_REALTIME, timeout_ms);
  return ::pthread_mutex_timedlock(mutex, &deadline);
#else
  // The monotonic clock, so that setting the wall clock does not stretch or
  // cut the time-out.
  const timespec deadline = DeadlineAfter(CLOCK_MONOTONIC, timeout_ms);
  return ::pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
#endif
}

// Records the calling thread as owner after the pthread lock succeeded.
void NoteAcquired(MutexCore& core, bool abandoned) noexcept {
  const std::uint32_t self = GetCurrentThreadId();
  // A fresh acquisition always finds owner_thread 0: the last release clears
  // it, and a dead owner's record shows only to an abandoned acquisition.
  if (!abandoned && Load(core.owner_thread) == self) {
    ++core.depth;
    return;
  }
  core.depth = 1;
  Store(core.owner_process, GetCurrentProcessId());
  Store(core.owner_thread, self);
}

}  // namespace

bool InitMutexCore(MutexCore& core, bool process_shared) noexcept {
  pthread_mutexattr_t attributes;
  int rc = ::pthread_mutexattr_init(&attributes);
  if (rc == 0) rc = ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  if (rc == 0) rc = ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  if (rc == 0 && process_shared) {
    rc = ::pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  }
  if (rc == 0) rc = ::pthread_mutex_init(new (core.native) pthread_mutex_t, &attributes);
  ::pthread_mutexattr_destroy(&attributes);
  if (rc != 0) {
    SetLastErrorFromErrno(rc);
    return false;
  }
  core.owner_process = 0;
  core.owner_thread = 0;
  core.depth = 0;
  return true;
}

void DestroyMutexCore(MutexCore& core) noexcept {
  if (::pthread_mutex_destroy(Native(core)) != 0) ZUN_INTERNAL_CHECK_FAILED();
}

WaitOutcome LockMutexCore(MutexCore& core, std::uint32_t timeout_ms) noexcept {
  pthread_mutex_t* mutex = Native(core);
  int rc;
  if (timeout_ms == kInfinite) {
    rc = ::pthread_mutex_lock(mutex);
  } else if (timeout_ms == 0) {
    rc = ::pthread_mutex_trylock(mutex);
  } else {
    rc = TimedLock(mutex, timeout_ms);
  }
  switch (rc) {
    case 0:
      NoteAcquired(core, false);
      return WaitOutcome::kSignaled;
    case EOWNERDEAD:
      // We own it now; marking it consistent keeps it usable after we
      // release it (otherwise every later lock would fail).
      if (::pthread_mutex_consistent(mutex) != 0) ZUN_INTERNAL_CHECK_FAILED();
      NoteAcquired(core, true);
      return WaitOutcome::kAbandoned;
    case EBUSY:
    case ETIMEDOUT:
      return WaitOutcome::kTimeout;
    default:  // EAGAIN: the recursion count is exhausted
      SetLastErrorFromErrno(rc);
      return WaitOutcome::kFailed;
  }
}

bool UnlockMutexCore(MutexCore& core) noexcept {
  if (Load(core.owner_thread) != GetCurrentThreadId()) return FailWith(kErrorNotOwner);
  // The record is cleared before the last unlock: afterwards another thread
  // may own it and write its own.
  if (core.depth <= 1) {
    core.depth = 0;
    Store(core.owner_thread, 0);
    Store(core.owner_process, 0);
  } else {
    --core.depth;
  }
  const int rc = ::pthread_mutex_unlock(Native(core));
  // EPERM: the record named a dead thread whose id this thread now has.
  if (rc == EPERM) return FailWith(kErrorNotOwner);
  if (rc != 0) {
    SetLastErrorFromErrno(rc);
    return false;
  }
  return true;
}

bool HeldInThisProcess(const MutexCore& core) noexcept {
  return Load(core.owner_thread) != 0 && Load(core.owner_process) == GetCurrentProcessId();
}

}  // namespace zun::platform::detail
