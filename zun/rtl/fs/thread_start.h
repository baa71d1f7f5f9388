// Starting a thread for a runnable object and stopping it again, answered as
// result codes.
//
// The thread is a platform::Thread held by a std::unique_ptr, which is the
// owning handle: destroying it waits for the thread. No separate close
// helper is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/thread/thread.h"
#include "zun/rtl/result.h"

namespace zun {

// What a started thread runs: Run once, then Release of the reference the
// thread was given.
struct IThreadRunnable {
  // The thread's exit code.
  virtual result_t Run() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IThreadRunnable() = default;
};

// Starts a thread (stack of `stack_size` bytes, 0: the default) that calls
// `runnable->Run()` and then `runnable->Release()`; Run's answer becomes the
// exit code. The thread takes over the caller's reference: when no thread is
// started it is released here. Answers 0 with `thread` set; 0x80000046 for a
// null runnable; 0x8000006a when `thread` already holds a thread (reported
// through the internal check; that thread is left alone); otherwise the
// translated error of the failed start (0x8000006c when the system has no
// thread to give).
result_t StartThread(IThreadRunnable* runnable, std::unique_ptr<platform::Thread>& thread,
                     std::size_t stack_size = 0) noexcept;

// Waits for the thread to end and closes it; `thread` is empty afterwards.
// Answers 0 (an empty holder too). Called on that very thread it would wait
// for itself: that is reported through the internal check, the thread is let
// go without waiting, and the answer is 0x8000006a.
result_t StopThread(std::unique_ptr<platform::Thread>& thread) noexcept;

}  // namespace zun
