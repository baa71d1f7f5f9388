// A mutex, unnamed (for the threads of this process) or named (shared by
// every process of the same user that opens the name): the stand-in for
// CreateMutex, waiting on a mutex, ReleaseMutex and closing its handle.
//
// A thread that owns the mutex may wait on it again; it is free once every
// successful wait has its Release. When the owner thread ends, or its
// process dies, without releasing it, the next wait answers kAbandoned and
// the waiter owns it, as an abandoned mutex is taken on the original
// platform.
//
// A named mutex lives in a shared-memory segment (see segment_name.h),
// created with mode 0600 so that only the same user can open it, and
// removed when the last process that has it open closes it. Handles are not
// meant to be used across fork(): a child opens the name itself.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sync/waitable.h"

namespace zun::platform {

namespace detail {
struct MutexCore;
struct MutexSegment;
}  // namespace detail

class NamedMutex final : public WaitableObject {
 public:
  // Creates a mutex nobody owns, or opens the existing one of that `name`
  // (UTF-8; null or empty: a new unnamed mutex). On success the last error
  // is 183 (already exists) when an existing mutex was opened and 0
  // otherwise. On failure answers null with last error 111 (name longer than
  // kMaxMutexNameBytes), 5 (the name's segment belongs to another user), 6
  // (the name's segment is not a mutex of this layer), 8 (no memory), or the
  // system's reason (too many open files 4, ...).
  static std::unique_ptr<NamedMutex> Create(const char* name) noexcept;

  // Closes this handle. Closing does not release a mutex that a thread of
  // this process owns: its memory then stays in place (the owner thread's
  // lock list runs through it), and a named one can still be opened and
  // released through a new handle.
  ~NamedMutex() override;

  // kSignaled or kAbandoned: the calling thread owns the mutex (once more).
  // kTimeout when another thread owns it beyond `timeout_ms`. kFailed (last
  // error 1450) when the owner's recursion count is exhausted.
  WaitOutcome Wait(std::uint32_t timeout_ms) noexcept override;

  // Undoes one successful wait of the calling thread. False with last error
  // 288 (not owner), nothing changed, when the calling thread does not own
  // the mutex.
  bool Release() noexcept;

 private:
  NamedMutex(detail::MutexCore* core, detail::MutexSegment* segment) noexcept
      : core_(core), segment_(segment) {}

  detail::MutexCore* const core_;
  detail::MutexSegment* const segment_;  // null for an unnamed mutex
};

}  // namespace zun::platform
