// TimeSystemError: a date or time conversion failed.
#pragma once

#include "zun/rtl/exception.h"

namespace zun::datetime {

// Carries the message of the conversion that failed, where it was raised and
// the result code of the platform failure behind it.
class TimeSystemError : public ExceptionBase<TimeSystemError, ResultCodeException> {
 public:
  using ExceptionBase::ExceptionBase;
  const char* what() const noexcept override { return "TimeSystemError"; }
};

}  // namespace zun::datetime
