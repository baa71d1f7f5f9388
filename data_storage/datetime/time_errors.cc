/*
 * Raises a date or time failure as a TimeSystemError, with the Win32 error turned into a result
 * code first.
 */
#include "data_storage/datetime/time_errors.h"

#include "zun/data_storage/time_system_error.h"
#include "zun/rtl/win32_result.h"

namespace zun::datetime::detail {

void ThrowTimeSystemError(const char* file, int line, const char16_t* message,
                          std::uint32_t error) {
  throw TimeSystemError(file, line, ResultFromWin32Error(error), wstring_t(message));
}

}  // namespace zun::datetime::detail
