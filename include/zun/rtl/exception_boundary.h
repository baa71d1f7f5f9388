// The one place where exceptions become result codes.
//
//   contract::RequireViolation     0x80000073
//   contract::InvariantViolation   0x80000074
//   contract::EnsureViolation      0x80000075
//   ResultCodeException (+ subclasses)  its code (0x80000040 when it is 0)
//   std::bad_alloc                 0x80000041
//   any other exception            0x80000072
#pragma once

#include <utility>

#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/trace.h"

namespace zun {

// Call only inside a catch handler. The tracing form writes the exception at
// level 300 after `prefix` when `tracer` is not null. Neither throws.
result_t ResultFromCaughtException(ITracer* tracer, const char* prefix) noexcept;
result_t ResultFromCaughtException() noexcept;

// As above, with the tracer of `locator` when it has one.
result_t ResultFromCurrentException(IServiceLocator* locator, const char* prefix) noexcept;

// The tracer of `locator`, or an empty holder; never fails.
InterfacePtr<ITracer> GetTracerForConstruction(IServiceLocator* locator) noexcept;

// Runs `body` (answering result_t) and converts anything it throws.
template <class F>
result_t Guarded(ITracer* tracer, const char* prefix, F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return ResultFromCaughtException(tracer, prefix);
  }
}

}  // namespace zun
