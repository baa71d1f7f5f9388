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

// The result of a platform component call (HRESULT): 0 for any value that
// is not negative; a failure of the Win32 facility (bits 16..27 equal 7)
// answers ResultFromWin32Error of its low 16 bits; any other failure (one
// with error 0 among them) answers 0x8000004b ("Unspecified error").
result_t ResultFromHresult(std::int32_t hresult) noexcept;

// The calling thread's last platform error as a failure code, for a call
// that just failed: never success (a failure that left no error behind
// answers 0x80010100).
result_t FailureFromLastError() noexcept;

}  // namespace zun
