// The spin lock: a lock word for very short sections (static factory set-up
// and other one-time work). It never blocks in the kernel except for the
// one-millisecond sleeps of a long wait.
#pragma once

#include <atomic>
#include <cstdint>

namespace zun {

class SpinLock {
 public:
  // Attempts made back to back before each further attempt is preceded by a
  // one-millisecond sleep.
  static constexpr int kSpinAttempts = 4000;

  // Constant-initialised, so a static lock is usable before any constructor
  // of the module runs.
  constexpr SpinLock() noexcept = default;
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

  // Blocks until the calling thread holds the lock. Not recursive: a holder
  // that locks again waits for ever.
  void Lock() noexcept;
  // One attempt; true when the lock was taken.
  bool TryLock() noexcept;
  // Frees the lock; only its holder calls this.
  void Unlock() noexcept;

 private:
  // 0 free, 1 held. Taking it is an acquire exchange, freeing a release
  // store, so what the holder wrote is seen by the next holder.
  std::atomic<std::int32_t> word_{0};
};

class SpinLockGuard {
 public:
  explicit SpinLockGuard(SpinLock& lock) noexcept : lock_(lock) { lock_.Lock(); }
  ~SpinLockGuard() { lock_.Unlock(); }
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;

 private:
  SpinLock& lock_;
};

}  // namespace zun
