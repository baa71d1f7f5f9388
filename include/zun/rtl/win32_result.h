// Translation of Win32 error numbers, as the platform layer reports failures,
// into result codes.
#pragma once

#include <cstdint>

#include "zun/rtl/result.h"

namespace zun {

// 0 answers 0; each number the framework knows answers its code (file not
// found 0x80010102, access denied 0x80000045, time-out 0x80000221, ...);
// every other number answers 0x80010100 ("Unspecified platform error").
result_t ResultFromWin32Error(std::uint32_t error) noexcept;

// The calling thread's last platform error as a failure code, for a call
// that just failed: never success (a failure that left no error behind
// answers 0x80010100).
result_t FailureFromLastError() noexcept;

}  // namespace zun
