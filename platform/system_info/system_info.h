// What GetSystemInfo tells of the machine: the number of processors.
#pragma once

#include <cstdint>

namespace zun::platform {

// The processors online now (sysconf(_SC_NPROCESSORS_ONLN)), at least 1.
std::uint32_t GetNumberOfProcessors() noexcept;

}  // namespace zun::platform
