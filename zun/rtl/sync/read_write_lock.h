// The readers-writer lock that guards the framework's registries.
//
// Many readers may hold it together, a writer holds it alone, and writers are
// preferred: a new reader queues behind a waiting writer, and a release that
// frees the lock wakes one waiting writer before any waiting reader. Built on
// one critical section (guarding the counters) and two counting semaphores
// that blocked readers and writers wait on. Not recursive.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sync/critical_section.h"
#include "platform/sync/semaphore.h"
#include "zun/rtl/result.h"

namespace zun {

class ReadWriteLock {
 public:
  // owner() of a lock that no writer holds.
  static constexpr std::uint32_t kNoOwner = 0xFFFFFFFFu;

  // Counters as one snapshot, for diagnostics and tests.
  struct State {
    std::int32_t active;  // readers holding (> 0), -1 while a writer holds, 0 free
    std::int32_t waiting_readers;
    std::int32_t waiting_writers;
    std::uint32_t owner;  // thread id of the holding writer, kNoOwner when none

    friend bool operator==(const State&, const State&) = default;
  };

  ReadWriteLock() noexcept = default;
  ~ReadWriteLock();
  ReadWriteLock(const ReadWriteLock&) = delete;
  ReadWriteLock& operator=(const ReadWriteLock&) = delete;

  // Makes the lock usable: counters zero, no owner, the reader and then the
  // writer semaphore created. Answers 0, or the code of the failed creation
  // (nothing is left created then). Initialising a lock that is already
  // initialised is reported through the internal check; the lock is left as
  // it is and the answer is 0.
  result_t Initialise() noexcept;

  // Closes the semaphores; the lock is then uninitialised. Nobody may hold or
  // wait for the lock (destroying a held lock is reported through the
  // internal check). The destructor does this.
  void Destroy() noexcept;

  // Block until the calling thread holds the lock shared or exclusive, and
  // answer 0; a failed wait answers its code. An uninitialised lock answers
  // 0x8000006b and a writer asking again for a lock it holds answers
  // 0x8000004f ("Locked") instead of waiting for itself for ever; both are
  // reported through the internal check.
  result_t AcquireShared() noexcept;
  result_t AcquireExclusive() noexcept;

  // Gives up one hold (shared or exclusive) and hands the lock on: to one
  // waiting writer, else to all waiting readers. Answers 0. Releasing a lock
  // that nobody holds, or one never initialised, changes nothing, is reported
  // through the internal check and answers 0x80000050 ("Not locked").
  result_t Release() noexcept;

  std::uint32_t owner() const noexcept;
  State state() const noexcept;

 private:
  mutable platform::CriticalSection section_;
  std::unique_ptr<platform::Semaphore> readers_;
  std::unique_ptr<platform::Semaphore> writers_;
  // All below change only inside section_.
  std::int32_t waiting_readers_ = 0;
  std::int32_t waiting_writers_ = 0;
  std::int32_t active_ = 0;
  std::uint32_t owner_ = kNoOwner;
};

// Holds a lock shared for a scope. The acquisition's result is kept; a guard
// whose acquisition failed releases nothing.
class SharedLock {
 public:
  explicit SharedLock(ReadWriteLock& lock) noexcept : lock_(lock), result_(lock.AcquireShared()) {}
  ~SharedLock() {
    if (Succeeded(result_)) lock_.Release();
  }
  SharedLock(const SharedLock&) = delete;
  SharedLock& operator=(const SharedLock&) = delete;

  result_t result() const noexcept { return result_; }

 private:
  ReadWriteLock& lock_;
  const result_t result_;
};

// Holds a lock exclusive for a scope, like SharedLock.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(ReadWriteLock& lock) noexcept
      : lock_(lock), result_(lock.AcquireExclusive()) {}
  ~ExclusiveLock() {
    if (Succeeded(result_)) lock_.Release();
  }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

  result_t result() const noexcept { return result_; }

 private:
  ReadWriteLock& lock_;
  const result_t result_;
};

}  // namespace zun
