#include "platform/thread/thread_id.h"

#include <sys/types.h>
#include <unistd.h>

namespace zun::platform {

std::uint32_t GetCurrentThreadId() noexcept {
  thread_local const std::uint32_t t_id = static_cast<std::uint32_t>(::gettid());
  return t_id;
}

std::uint32_t GetCurrentProcessId() noexcept { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace zun::platform
