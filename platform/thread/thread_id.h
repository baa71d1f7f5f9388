// Ids of the calling thread and process.
#pragma once

#include <cstdint>

namespace zun::platform {

// The kernel's id of the calling thread (gettid): never 0, unique among the
// live threads of the system. Cheap: read once per thread, then cached.
std::uint32_t GetCurrentThreadId() noexcept;

// The id of the calling process (getpid).
std::uint32_t GetCurrentProcessId() noexcept;

}  // namespace zun::platform
