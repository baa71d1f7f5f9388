#include "platform/thread/timer_slack.h"

#include <sys/prctl.h>

#include <algorithm>

namespace zun::platform {

bool SetCurrentThreadTimerSlack(std::uint64_t nanoseconds) noexcept {
  // 0 would restore the default slack rather than ask for none.
  const unsigned long slack = std::max<std::uint64_t>(nanoseconds, 1);
  return ::prctl(PR_SET_TIMERSLACK, slack, 0, 0, 0) == 0;
}

}  // namespace zun::platform
