// SystemErrorWithLastError: a SystemException that also names the system's
// error number it was made from.
#pragma once

#include <cstdint>

#include "zun/rtl/exception.h"

namespace zun::data_storage {

class SystemErrorWithLastError : public ExceptionBase<SystemErrorWithLastError, SystemException> {
 public:
  // The result code is ResultFromWin32Error(`error`).
  SystemErrorWithLastError(const char* file, int line, std::uint32_t error, wstring_t message = {});

  std::uint32_t error() const noexcept { return error_; }
  const char* what() const noexcept override { return "SystemErrorWithLastError"; }
  // The framework's description, then " (sys error: <number>)".
  wstring_t& GetDescription(wstring_t& out) const override;

 private:
  std::uint32_t error_;
};

}  // namespace zun::data_storage
