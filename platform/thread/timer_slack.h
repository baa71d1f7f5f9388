// How much later than asked the kernel may end the calling thread's timed
// sleeps, so that it can batch wake-ups (the default is 50 us).
#pragma once

#include <cstdint>

namespace zun::platform {

// Sets the calling thread's slack to `nanoseconds` (at least 1); false when
// the system refused it (the slack is then unchanged).
bool SetCurrentThreadTimerSlack(std::uint64_t nanoseconds) noexcept;

}  // namespace zun::platform
