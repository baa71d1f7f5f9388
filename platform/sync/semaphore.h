// A counting semaphore with a maximum count.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/sync/waitable.h"

namespace zun::platform {

class Semaphore final : public WaitableObject {
 public:
  // A semaphore holding `initial` of at most `maximum` counts. Answers null
  // with last error 87 unless 0 <= initial <= maximum and maximum > 0, and
  // null with 8 when no memory is left.
  static std::unique_ptr<Semaphore> Create(std::int32_t initial, std::int32_t maximum) noexcept;

  // Adds `count` and wakes as many waiters. Answers false, the count left as
  // it was, with last error 87 when count <= 0 and 298 (too many posts) when
  // the count would pass the maximum. `previous` (may be null) receives the
  // count before the call on success.
  bool Release(std::int32_t count, std::int32_t* previous = nullptr) noexcept;

  // Signalled while the count is above 0; a successful wait takes one count.
  WaitOutcome Wait(std::uint32_t timeout_ms) noexcept override;

 private:
  Semaphore(std::int32_t initial, std::int32_t maximum) noexcept
      : count_(initial), maximum_(maximum) {}

  std::mutex mutex_;
  std::condition_variable available_;
  std::int32_t count_;
  const std::int32_t maximum_;
};

}  // namespace zun::platform
