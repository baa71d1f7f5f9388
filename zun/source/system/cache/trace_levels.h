// Trace levels of the memory cache beyond the framework's common ones.
#pragma once

#include <cstdint>

namespace zun::cache {

inline constexpr std::uint32_t kTraceSettings = 600;  // limits set, memory shrunk
inline constexpr std::uint32_t kTraceVerbose = 900;   // every access, grant, swap and load

}  // namespace zun::cache
