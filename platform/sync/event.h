// An event: a flag threads wait for, reset by hand or by the wait it ends.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/sync/waitable.h"

namespace zun::platform {

class Event final : public WaitableObject {
 public:
  // A manual-reset event stays set until Reset and releases every waiter;
  // an auto-reset event releases one waiter and clears itself. Answers null
  // with last error 8 when no memory is left.
  static std::unique_ptr<Event> Create(bool manual_reset, bool initially_set) noexcept;

  void Set() noexcept;
  void Reset() noexcept;

  // Signalled while set; a successful wait on an auto-reset event clears it.
  WaitOutcome Wait(std::uint32_t timeout_ms) noexcept override;
  // The same wait, until CLOCK_MONOTONIC (MonotonicNanoseconds) reaches
  // `deadline_ns`: an absolute deadline, so that a wait cut short by a
  // spurious wake-up and resumed neither drifts nor rounds to milliseconds.
  WaitOutcome WaitUntil(std::uint64_t deadline_ns) noexcept;

 private:
  Event(bool manual_reset, bool initially_set) noexcept
      : manual_reset_(manual_reset), set_(initially_set) {}

  const bool manual_reset_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_;
};

}  // namespace zun::platform
