/*
 * Turns a system error number into a framework exception and keeps the raw number, so that the
 * description can show it.
 */
#include "key_value_storage/factories/system_error_with_last_error.h"

#include <charconv>

#include "zun/rtl/win32_result.h"

namespace zun::data_storage {

SystemErrorWithLastError::SystemErrorWithLastError(const char* file, int line, std::uint32_t error,
                                                   wstring_t message)
    : ExceptionBase(file, line, ResultFromWin32Error(error), std::move(message)), error_(error) {}

wstring_t& SystemErrorWithLastError::GetDescription(wstring_t& out) const {
  SystemException::GetDescription(out);
  out.append(u" (sys error: ");
  char digits[16];
  // to_chars writes no terminating zero, so the loop runs to end. A 32-bit number has at most ten
  // digits and fits.
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, error_);
  for (const char* p = digits; p != end; ++p) out.push_back(static_cast<char16_t>(*p));
  out.append(u")");
  return out;
}

}  // namespace zun::data_storage
