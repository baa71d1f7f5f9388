#include "platform/sync/critical_section.h"

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/thread/thread_id.h"

namespace zun::platform {

void CriticalSection::Enter() noexcept {
  const std::uint32_t self = GetCurrentThreadId();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return;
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
