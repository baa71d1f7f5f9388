#include "platform/sync/critical_section.h"

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/thread/spin_pause.h"
#include "platform/thread/thread_id.h"

namespace zun::platform {
namespace {

// Attempts to take a held section by spinning before the thread sleeps on it:
// sections are held for short steps, and a sleep and its wake-up cost far
// more than the wait.
constexpr int kSpinAttempts = 2000;

}  // namespace

void CriticalSection::Enter() noexcept {
  const std::uint32_t self = GetCurrentThreadId();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return;
  }
  for (int i = 0; i < kSpinAttempts; ++i) {
    // Tried only while it looks free, so that the spinners do not keep
    // pulling the lock's cache line from its holder.
    if (owner_.load(std::memory_order_relaxed) == 0 && mutex_.try_lock()) {
      owner_.store(self, std::memory_order_relaxed);
      depth_ = 1;
      return;
    }
    SpinPause();
  }
  mutex_.lock();
  owner_.store(self, std::memory_order_relaxed);
  depth_ = 1;
}

bool CriticalSection::TryEnter() noexcept {
  const std::uint32_t self = GetCurrentThreadId();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return true;
  }
  if (!mutex_.try_lock()) return false;
  owner_.store(self, std::memory_order_relaxed);
  depth_ = 1;
  return true;
}

bool CriticalSection::Leave() noexcept {
  if (owner_.load(std::memory_order_relaxed) != GetCurrentThreadId()) {
    return FailWith(kErrorNotOwner);
  }
  if (--depth_ == 0) {
    owner_.store(0, std::memory_order_relaxed);
    mutex_.unlock();
  }
  return true;
}

bool CriticalSection::HeldByCurrentThread() const noexcept {
  return owner_.load(std::memory_order_relaxed) == GetCurrentThreadId();
}

}  // namespace zun::platform
