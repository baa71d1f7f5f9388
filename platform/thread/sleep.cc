#include "platform/thread/sleep.h"

#include <chrono>
#include <thread>

namespace zun::platform {

void Sleep(std::uint32_t milliseconds) noexcept {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace zun::platform
