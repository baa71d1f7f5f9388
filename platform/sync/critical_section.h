// A critical section: a mutual-exclusion lock the holding thread may enter
// again (recursive); it is free once every Enter has its Leave.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zun::platform {

class CriticalSection {
 public:
  // Constant-initialised, so a static section is usable before any
  // constructor of the module runs.
  constexpr CriticalSection() noexcept = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  // Blocks until the calling thread holds the section; re-entering from the
  // holding thread returns at once.
  void Enter() noexcept;
  // Enters without blocking; false when another thread holds the section.
  bool TryEnter() noexcept;
  // Undoes one Enter. Answers false, with last error 288 (not owner) and
  // nothing changed, when the calling thread does not hold the section.
  bool Leave() noexcept;

  bool HeldByCurrentThread() const noexcept;

 private:
  std::mutex mutex_;
  // Thread id of the holder, 0 when free. Only the holder writes its own id,
  // so a thread that reads its own id holds the section.
  std::atomic<std::uint32_t> owner_{0};
  std::uint32_t depth_ = 0;  // changed only by the holder
};

// Holds a critical section for a scope.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& section) noexcept : section_(section) {
    section_.Enter();
  }
  ~CriticalSectionLock() { section_.Leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& section_;
};

}  // namespace zun::platform
