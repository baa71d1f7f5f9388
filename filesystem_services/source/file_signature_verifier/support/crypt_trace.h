// The verifier's error lines, all tagged "crypt\t" and written at level 300:
//   crypt\tError -2147483582: <message>                (TraceError)
//   crypt\tError -2147483582: <message>(system error: 5)
//   <file>:<line>(<expression>),(<condition>) failed: result = 0x80000042,
//       crypt\tError: <message>                       (the check record)
// Each answers the result it was given, so a caller returns what it traces.
#pragma once

#include <cstdint>
#include <string_view>

#include "zun/rtl/check_trace.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/trace.h"

namespace zun::filesystem_services {

inline constexpr const char* kCryptTag = "crypt\t";

// A null message is written as "(null)"; the code as a signed decimal.
result_t TraceErrorToTracer(ITracer* tracer, result_t result, const char* message) noexcept;
// Through the tracer of `locator` (nothing without one).
result_t TraceError(IServiceLocator* locator, result_t result, const char* message) noexcept;
result_t TraceSystemError(IServiceLocator* locator, result_t result, const char* message,
                          std::uint32_t system_error) noexcept;

// The check record of a failed step: the framework's check-failure text,
// then ", crypt\tError: " and the message. The result form answers `result`.
result_t TraceCryptCheckFailure(ITracer* tracer, const char* file, int line,
                                const char* expression, result_t result,
                                std::string_view message) noexcept;
void TraceCryptCheckFailure(ITracer* tracer, const char* file, int line, const char* expression,
                            bool value, std::string_view message) noexcept;

}  // namespace zun::filesystem_services
