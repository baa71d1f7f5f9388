// The failures of the date and time conversions, raised as TimeSystemError.
#pragma once

#include <cstdint>

namespace zun::datetime::detail {

inline constexpr char16_t kSystemTimeToFileTimeFailed[] =
    u"Cannot convert system time to file time";
inline constexpr char16_t kFileTimeToSystemTimeFailed[] =
    u"Cannot convert a file time to system time format";
inline constexpr char16_t kTimeZoneFailed[] = u"Cannot get timezone information";

// Throws TimeSystemError with `message` and the result code of the Win32
// error `error`.
[[noreturn]] void ThrowTimeSystemError(const char* file, int line, const char16_t* message,
                                       std::uint32_t error);

}  // namespace zun::datetime::detail

#define ZUN_THROW_TIME_SYSTEM_ERROR(message, error) \
  ::zun::datetime::detail::ThrowTimeSystemError(ZUN_SOURCE_FILE, __LINE__, (message), (error))
