// Objects a thread can wait on, and the uniform wait with a time-out.
//
// Events, semaphores and threads are WaitableObjects; owning one through a
// std::unique_ptr is the stand-in for holding (and closing) a handle.
#pragma once

#include <cstdint>

namespace zun::platform {

// A time-out in milliseconds that never runs out.
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitOutcome {
  kSignaled,   // the object was signalled (and, where it counts, taken)
  kAbandoned,  // the object's owner ended without releasing it
  kTimeout,    // the time-out ran out first
  kFailed,     // the wait could not be made; the last error says why
};

class WaitableObject {
 public:
  virtual ~WaitableObject() = default;
  WaitableObject(const WaitableObject&) = delete;
  WaitableObject& operator=(const WaitableObject&) = delete;

  // Waits until the object is signalled or `timeout_ms` milliseconds have
  // passed (kInfinite: no limit; 0: just tests). Not alertable. Thread-safe.
  virtual WaitOutcome Wait(std::uint32_t timeout_ms) noexcept = 0;

 protected:
  WaitableObject() = default;
};

// Waits on `object`; a null object answers kFailed with last error 6
// (invalid handle).
WaitOutcome WaitForSingleObject(WaitableObject* object, std::uint32_t timeout_ms) noexcept;

}  // namespace zun::platform
