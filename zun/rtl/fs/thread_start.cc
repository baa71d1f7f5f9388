/*
 * Runs an object on a new thread and joins it on request, with the caller's holder filled by
 * StartThread and emptied by StopThread.
 */
#include "zun/rtl/fs/thread_start.h"

#include <utility>

#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "platform/thread/thread_id.h"
#include "zun/rtl/win32_result.h"

namespace zun {

result_t StartThread(IThreadRunnable* runnable, std::unique_ptr<platform::Thread>& thread,
                     std::size_t stack_size) noexcept {
  if (!runnable) return results::kInvalidArgument;
  if (thread) {
    ZUN_INTERNAL_CHECK_FAILED();
    runnable->Release();
    return results::kInvalidState;
  }
  thread = platform::Thread::Start(
      [runnable]() -> std::uint32_t {
        const result_t r = runnable->Run();
        runnable->Release();
        return static_cast<std::uint32_t>(r);
      },
      stack_size);
  if (thread) return results::kOk;
  // The error is read before Release, whose code might overwrite it.
  const result_t r = ResultFromWin32Error(platform::GetLastError());
  runnable->Release();
  // An error that translates to a success code must not pass for a started thread.
  return Failed(r) ? r : results::kPlatformUnspecified;
}

result_t StopThread(std::unique_ptr<platform::Thread>& thread) noexcept {
  if (!thread) return results::kOk;
  // Moved out first, so the holder ends up empty on both paths below.
  std::unique_ptr<platform::Thread> stopping = std::move(thread);
  if (stopping->id() == platform::GetCurrentThreadId()) {
    // Destroyed on itself, the thread detaches instead of joining.
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kInvalidState;
  }
  stopping->Join();
  return results::kOk;
}

}  // namespace zun
