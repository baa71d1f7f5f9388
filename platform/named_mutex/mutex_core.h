// Internal to platform/named_mutex: the lock behind a mutex, a robust,
// recursive pthread mutex and the record of its owner.
//
// Robust means that when the owning thread ends (or its process dies)
// without releasing it, the next waiter is told so and owns it: the
// abandoned wait. The core has a fixed layout so that it can live in a
// segment shared between processes; the same layout serves unnamed mutexes
// in process memory.
#pragma once

#include <cstdint>

#include "platform/sync/waitable.h"

namespace zun::platform::detail {

struct MutexCore {
  // The pthread mutex itself; mutex_core.cc checks that it fits.
  alignas(8) unsigned char native[48];
  // Who owns it: written only by the owner, read by anyone (atomically);
  // both 0 when it is free. A dead owner's values stay until the next
  // acquisition replaces them.
  std::uint32_t owner_process;
  std::uint32_t owner_thread;
  // How many times the owner holds it; touched only by the owner.
  std::uint32_t depth;
};

// Sets up `core` in zero-filled memory; `process_shared` for a core in a
// shared segment. False with the last error set when pthread refuses.
bool InitMutexCore(MutexCore& core, bool process_shared) noexcept;

// Frees what InitMutexCore set up. Only for a process-local core nobody owns.
void DestroyMutexCore(MutexCore& core) noexcept;

// Waits up to `timeout_ms` (kInfinite: no limit; 0: just tries). kSignaled
// or kAbandoned: the calling thread owns it one more time. kFailed sets the
// last error.
WaitOutcome LockMutexCore(MutexCore& core, std::uint32_t timeout_ms) noexcept;

// Undoes one acquisition by the calling thread. False with last error 288
// (not owner) when the calling thread does not own it.
bool UnlockMutexCore(MutexCore& core) noexcept;

// True while a thread of this process owns the core, or died owning it and
// nobody took it since. The memory of such a core must stay mapped: the
// owner thread's robust-lock list links through it, and the kernel walks
// that list when the thread ends.
bool HeldInThisProcess(const MutexCore& core) noexcept;

}  // namespace zun::platform::detail
