// The translations between the host object system's words and the
// framework's: result codes, access bits, open flags and date-times.
#pragma once

#include <cstdint>

#include "zun/host/host_objects.h"
#include "zun/rtl/result.h"

namespace zun::remoting {

// The host's own codes become framework codes (0x800000c2 "Not
// initialized", 0x800000c5 and 0x8000d002 "Not found", 0x800000d1 "Already
// exists", 1 and 2 success, 3 "False"); 0x80000046 and every other value
// stay as they are.
result_t HostCodeTranslation(host::host_code_t code) noexcept;

// Framework access bits 0..3 (1, 2, 4, 8) to the host's access word (1, 2,
// 0x10000, 0x04000100); other bits are dropped.
std::uint32_t HostAccessTranslation(std::uint32_t framework_access) noexcept;
// The way back: each host value present (all of its bits) gives its
// framework bit.
std::uint32_t FrameworkAccessTranslation(std::uint32_t host_access) noexcept;

// Bits 0 to 11 of the framework open flags except bit 3.
inline constexpr std::uint32_t kHostOpenFlagsMask = 0xff7;
constexpr std::uint32_t HostOpenFlagsTranslation(std::uint32_t flags) noexcept {
  return flags & kHostOpenFlagsMask;
}

// Framework file times (100 ns since 1601) and host date-times (10 ns since
// 0001-01-01): t is sent as (t + 504911232000000000) * 10, 0 as 0. A time the
// other side cannot hold answers false.
inline constexpr std::uint64_t kHostEpochOffset = 504911232000000000u;
bool ToHostDateTime(std::uint64_t framework_time, std::uint64_t* host_time) noexcept;
bool FromHostDateTime(std::uint64_t host_time, std::uint64_t* framework_time) noexcept;

}  // namespace zun::remoting
