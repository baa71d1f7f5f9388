/*
 * Keeps the lock's whole state in counters changed inside one critical section, while blocked
 * threads wait on semaphores outside it. Ownership is handed over: the releasing thread updates
 * the counters on behalf of those it wakes, so a woken thread already holds the lock and does not
 * compete for it again.
 */
#include "zun/rtl/sync/read_write_lock.h"

#include <limits>
#include <utility>

#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "platform/sync/waitable.h"
#include "platform/thread/thread_id.h"
#include "zun/rtl/sync/wait.h"
#include "zun/rtl/win32_result.h"

namespace zun {
namespace {

constexpr std::int32_t kSemaphoreMaximum = std::numeric_limits<std::int32_t>::max();

result_t CreateSemaphore(std::unique_ptr<platform::Semaphore>& slot) noexcept {
  // The count starts at zero, so a waiter blocks until a release posts to the semaphore.
  slot = platform::Semaphore::Create(0, kSemaphoreMaximum);
  if (slot) return results::kOk;
  return FailureFromLastError();
}

}  // namespace

ReadWriteLock::~ReadWriteLock() { Destroy(); }

result_t ReadWriteLock::Initialise() noexcept {
  platform::CriticalSectionLock hold(section_);
  if (readers_ || writers_) {
    // Starting afresh would lose the holders and waiters the lock has.
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kOk;
  }
  waiting_readers_ = 0;
  waiting_writers_ = 0;
  active_ = 0;
  owner_ = kNoOwner;
  if (result_t r = CreateSemaphore(readers_); Failed(r)) return r;
  if (result_t r = CreateSemaphore(writers_); Failed(r)) {
    // Both semaphores exist or neither does; the other methods rely on this when they test just
    // one of them.
    readers_.reset();
    return r;
  }
  return results::kOk;
}

void ReadWriteLock::Destroy() noexcept {
  // Declared outside the block so that the semaphores are closed after the section has been left.
  std::unique_ptr<platform::Semaphore> readers;
  std::unique_ptr<platform::Semaphore> writers;
  {
    platform::CriticalSectionLock hold(section_);
    if (!readers_ && !writers_) return;
    if (active_ != 0 || waiting_readers_ != 0 || waiting_writers_ != 0) ZUN_INTERNAL_CHECK_FAILED();
    readers = std::move(readers_);
    writers = std::move(writers_);
  }
}

result_t ReadWriteLock::AcquireShared() noexcept {
  const std::uint32_t self = platform::GetCurrentThreadId();
  platform::Semaphore* wait_on;
  {
    platform::CriticalSectionLock hold(section_);
    if (!readers_) {
      ZUN_INTERNAL_CHECK_FAILED();
      return results::kNotInitialized;
    }
    if (active_ < 0 && owner_ == self) {
      ZUN_INTERNAL_CHECK_FAILED();
      return results::kLocked;
    }
    // One waiting writer is enough to queue new readers, even while others are reading, so a
    // stream of readers cannot starve it. For the same reason a thread must not nest shared holds:
    // a writer arriving in between would block the inner one for ever.
    if (waiting_writers_ == 0 && active_ >= 0) {
      ++active_;
      return results::kOk;
    }
    // Counted before the section is left. If a release comes before the wait starts, the semaphore
    // keeps its count and the wait returns at once.
    ++waiting_readers_;
    wait_on = readers_.get();
  }
  // The releaser has already counted this reader in `active_`.
  return ResultFromWait(wait_on, platform::kInfinite);
}

result_t ReadWriteLock::AcquireExclusive() noexcept {
  const std::uint32_t self = platform::GetCurrentThreadId();
  platform::Semaphore* wait_on;
  {
    platform::CriticalSectionLock hold(section_);
    if (!writers_) {
      ZUN_INTERNAL_CHECK_FAILED();
      return results::kNotInitialized;
    }
    if (active_ < 0 && owner_ == self) {
      ZUN_INTERNAL_CHECK_FAILED();
      return results::kLocked;
    }
    if (active_ == 0) {
      active_ = -1;
      owner_ = self;
      return results::kOk;
    }
    ++waiting_writers_;
    wait_on = writers_.get();
  }
  // The releaser has already set `active_` to -1 for this writer.
  const result_t result = ResultFromWait(wait_on, platform::kInfinite);
  if (Succeeded(result)) {
    platform::CriticalSectionLock hold(section_);
    // The releaser does not know which writer will wake, so the writer records itself. Until then
    // `active_` is -1 while `owner_` is still kNoOwner.
    owner_ = self;
  }
  return result;
}

result_t ReadWriteLock::Release() noexcept {
  platform::Semaphore* wake = nullptr;
  std::int32_t wake_count = 0;
  {
    platform::CriticalSectionLock hold(section_);
    // Without the zero test, a surplus release would count down to -1, which means a writer holds
    // the lock.
    if (!readers_ || active_ == 0) {
      ZUN_INTERNAL_CHECK_FAILED();
      return results::kNotLocked;
    }
    if (active_ == -1) {
      active_ = 0;
      owner_ = kNoOwner;
    } else {
      --active_;
    }
    // Only the last holder hands the lock on; going from 3 readers to 2 wakes nobody.
    if (active_ == 0) {
      if (waiting_writers_ > 0) {
        active_ = -1;
        --waiting_writers_;
        wake = writers_.get();
        wake_count = 1;
      } else if (waiting_readers_ > 0) {
        // With two readers waiting, `active_` goes from 0 to 2 and the semaphore is released by 2.
        // Doing this inside the section keeps a newcomer from taking the lock before the woken
        // readers run.
        active_ = waiting_readers_;
        wake_count = waiting_readers_;
        waiting_readers_ = 0;
        wake = readers_.get();
      }
    }
  }
  // Woken outside the section so that the woken threads do not at once
  // block on it.
  if (wake && !wake->Release(wake_count)) {
    ZUN_INTERNAL_CHECK_FAILED();
    return FailureFromLastError();
  }
  return results::kOk;
}

std::uint32_t ReadWriteLock::owner() const noexcept {
  platform::CriticalSectionLock hold(section_);
  return owner_;
}

ReadWriteLock::State ReadWriteLock::state() const noexcept {
  platform::CriticalSectionLock hold(section_);
  return State{active_, waiting_readers_, waiting_writers_, owner_};
}

}  // namespace zun
