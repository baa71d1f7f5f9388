// A system thread with an explicit stack size, started and joined through an
// owning object (the stand-in for a thread handle).
//
// Every thread Start runs counts as not joined until a join has reaped it:
// till then it may still run code of the image that started it, which must
// not be unloaded (JoinReleased answers the count).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/sync/waitable.h"

namespace zun::platform {

// GetExitCode's answer while the thread still runs.
inline constexpr std::uint32_t kStillActive = 259;
// The exit code of a thread whose body let an exception escape.
inline constexpr std::uint32_t kThreadExceptionExitCode = 0xFFFFFFFFu;

class Thread final : public WaitableObject {
 public:
  using Body = std::function<std::uint32_t()>;

  // Runs `body` on a new thread; its answer becomes the exit code. The stack
  // is `stack_size` bytes (0: the system default), raised to the system's
  // minimum and rounded up to whole pages. Answers the thread once it runs
  // and its id is known, or null with last error 87 (empty body), 8 (no
  // memory) or 1450 (no system resources).
  //
  // The body must not throw; an exception that escapes it is caught and
  // reported through the internal check, and the exit code is
  // kThreadExceptionExitCode.
  static std::unique_ptr<Thread> Start(Body body, std::size_t stack_size = 0) noexcept;

  // Joins the thread. Destroyed on the thread itself, which cannot join
  // itself, it leaves the join to JoinReleased on another thread.
  ~Thread() override;

  // Signalled once the body has returned.
  WaitOutcome Wait(std::uint32_t timeout_ms) noexcept override;

  // Waits for the thread to end and reaps it; further calls answer true at
  // once. On the thread itself answers false with last error 1131 (possible
  // deadlock).
  bool Join() noexcept;

  // The thread's kernel id (as GetCurrentThreadId answers on it).
  std::uint32_t id() const noexcept;

  // The body's answer, or kStillActive while it runs.
  std::uint32_t GetExitCode() const noexcept;

  // Joins, without waiting, every thread whose object was destroyed on the
  // thread itself and that has ended since; answers how many threads started
  // by Start are not joined yet (0: none of them runs any longer).
  // Thread-safe.
  static std::uint32_t JoinReleased() noexcept;

 private:
  struct Impl;
  explicit Thread(std::unique_ptr<Impl> impl) noexcept;

  std::unique_ptr<Impl> impl_;
};

}  // namespace zun::platform
