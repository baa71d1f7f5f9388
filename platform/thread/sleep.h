// Suspending the calling thread.
#pragma once

#include <cstdint>

namespace zun::platform {

// Suspends the calling thread for at least `milliseconds`; 0 gives up the
// rest of the time slice. 0xFFFFFFFF is taken literally (about 49.7 days):
// there is no "infinite" sleep.
void Sleep(std::uint32_t milliseconds) noexcept;

}  // namespace zun::platform
