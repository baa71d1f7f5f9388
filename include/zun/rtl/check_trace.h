// The line a failed checked step writes: where, what was checked, the
// condition that failed and the result, then an optional message.
//
//   <file>:<line>(<expression>),(ZUN_SUCCEEDED(_result)) failed: result = 0x8000004b
//   <file>:<line>(<expression>),(bool) failed: result = 0
#pragma once

#include <cstdint>

#include "zun/rtl/result.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/rtl/trace.h"

namespace zun {

// The condition almost every checked step tests.
inline constexpr const char* kSucceededCondition = "ZUN_SUCCEEDED(_result)";
// The condition of a checked truth value.
inline constexpr const char* kBoolCondition = "bool";

// The line's text up to its message, for a caller that goes on writing:
//   ZUN_TRACE_ERROR(tracer) << CheckFailureText::Of(file, line, "p != end", false)
//                           << ", crypt\tError: cannot get " << name;
// A result is written as "0x" and eight lower-case hex digits, a truth value
// as 0 or 1.
struct CheckFailureText {
  const char* file;
  int line;
  const char* expression;
  const char* condition;
  std::uint32_t value;
  bool is_bool;

  static CheckFailureText Of(const char* file, int line, const char* expression,
                             const char* condition, result_t result) noexcept {
    return {file, line, expression, condition, static_cast<std::uint32_t>(result), false};
  }
  static CheckFailureText Of(const char* file, int line, const char* expression,
                             bool value) noexcept {
    return {file, line, expression, kBoolCondition, value ? 1u : 0u, true};
  }
};
TraceFormatter& operator<<(TraceFormatter& line, const CheckFailureText& text) noexcept;
inline TraceFormatter& operator<<(TraceFormatter&& line, const CheckFailureText& text) noexcept {
  return line << text;
}

// Writes the line at level 300 and, with a message, ", <message>". A null
// tracer writes nothing.
void TraceCheckFailure(ITracer* tracer, const char* file, int line, const char* expression,
                       const char* condition, result_t result, const char* message) noexcept;

inline void TraceCheckFailure(ITracer* tracer, const char* file, int line, const char* expression,
                              result_t result, const char* message) noexcept {
  TraceCheckFailure(tracer, file, line, expression, kSucceededCondition, result, message);
}

// The form of a checked truth value: condition "bool", value 0 or 1.
void TraceCheckFailure(ITracer* tracer, const char* file, int line, const char* expression,
                       bool value, const char* message) noexcept;

}  // namespace zun

// The check-failure line of the statement it stands in.
#define ZUN_TRACE_CHECK_FAILURE(tracer, expression, result, message) \
  ::zun::TraceCheckFailure((tracer), __FILE__, __LINE__, (expression), (result), (message))
