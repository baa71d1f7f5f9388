// Checked locking: a lock primitive whose lock or unlock fails throws
// CheckResultFailedException with the primitive's result code, from this
// header's fixed source position (line 58 for locking, 63 for unlocking), so
// that every failure reads the same whichever component hit it.
//
//   CheckedExclusiveLock hold(registry_lock_);   // throws when it fails
//
// LockTraits<Primitive, Mode> says how one primitive is locked and unlocked,
// as result codes; a new primitive needs only a specialisation.
#pragma once

#include <utility>

#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "platform/sync/critical_section.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/result.h"
#include "zun/rtl/sync/read_write_lock.h"
#include "zun/rtl/win32_result.h"

namespace zun {

struct ExclusiveMode {};
struct SharedMode {};

template <class Primitive, class Mode = ExclusiveMode>
struct LockTraits;

template <>
struct LockTraits<ReadWriteLock, SharedMode> {
  static result_t Lock(ReadWriteLock& lock) noexcept { return lock.AcquireShared(); }
  static result_t Unlock(ReadWriteLock& lock) noexcept { return lock.Release(); }
};

// The lock records the writer's thread id as its owner.
template <>
struct LockTraits<ReadWriteLock, ExclusiveMode> {
  static result_t Lock(ReadWriteLock& lock) noexcept { return lock.AcquireExclusive(); }
  static result_t Unlock(ReadWriteLock& lock) noexcept { return lock.Release(); }
};

template <>
struct LockTraits<platform::CriticalSection, ExclusiveMode> {
  static result_t Lock(platform::CriticalSection& section) noexcept {
    section.Enter();
    return results::kOk;
  }
  // Leaving a section the thread does not hold fails (not owner).
  static result_t Unlock(platform::CriticalSection& section) noexcept {
    if (section.Leave()) return results::kOk;
    const result_t r = ResultFromWin32Error(platform::GetLastError());
    return Failed(r) ? r : results::kPlatformUnspecified;
  }
};

inline constexpr char kLockTraitsFile[] = "include/zun/system/sync/../sync/lock_traits";
inline constexpr int kCheckedLockLine = 58;
inline constexpr int kCheckedUnlockLine = 63;

template <class Mode = ExclusiveMode, class Primitive>
void CheckedLock(Primitive& lock) {
  const result_t r = LockTraits<Primitive, Mode>::Lock(lock);
  if (Failed(r)) throw CheckResultFailedException(kLockTraitsFile, kCheckedLockLine, r);
}

template <class Mode = ExclusiveMode, class Primitive>
void CheckedUnlock(Primitive& lock) {
  const result_t r = LockTraits<Primitive, Mode>::Unlock(lock);
  if (Failed(r)) throw CheckResultFailedException(kLockTraitsFile, kCheckedUnlockLine, r);
}

// Holds a lock for a scope; the constructor throws when locking fails.
// Unlock() gives the lock up early and throws when that fails. A destructor
// cannot throw, so a failed unlock at the end of the scope is reported
// through the internal check instead.
template <class Primitive, class Mode = ExclusiveMode>
class CheckedLockGuard {
 public:
  explicit CheckedLockGuard(Primitive& lock) : lock_(&lock) { CheckedLock<Mode>(lock); }
  ~CheckedLockGuard() {
    if (lock_ && Failed(LockTraits<Primitive, Mode>::Unlock(*lock_))) ZUN_INTERNAL_CHECK_FAILED();
  }
  CheckedLockGuard(const CheckedLockGuard&) = delete;
  CheckedLockGuard& operator=(const CheckedLockGuard&) = delete;

  void Unlock() {
    if (Primitive* lock = std::exchange(lock_, nullptr)) CheckedUnlock<Mode>(*lock);
  }

 private:
  Primitive* lock_;
};

using CheckedSharedLock = CheckedLockGuard<ReadWriteLock, SharedMode>;
using CheckedExclusiveLock = CheckedLockGuard<ReadWriteLock, ExclusiveMode>;
using CheckedSectionLock = CheckedLockGuard<platform::CriticalSection>;

}  // namespace zun
