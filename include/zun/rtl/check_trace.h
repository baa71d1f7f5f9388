// The line a failed checked step writes: where, what was checked, the
// condition that failed and the result, then an optional message.
#pragma once

#include "zun/rtl/result.h"
#include "zun/system/trace.h"

namespace zun {

// The condition almost every checked step tests.
inline constexpr const char* kSucceededCondition = "ZUN_SUCCEEDED(_result)";

// Writes at level 300 "<file>:<line>(<expression>),(<condition>) failed:
// result = 0x<8 lower-case hex digits>" and, with a message, ", <message>".
// A null tracer writes nothing.
void TraceCheckFailure(ITracer* tracer, const char* file, int line, const char* expression,
                       const char* condition, result_t result, const char* message) noexcept;

inline void TraceCheckFailure(ITracer* tracer, const char* file, int line, const char* expression,
                              result_t result, const char* message) noexcept {
  TraceCheckFailure(tracer, file, line, expression, kSucceededCondition, result, message);
}

}  // namespace zun

// The check-failure line of the statement it stands in.
#define ZUN_TRACE_CHECK_FAILURE(tracer, expression, result, message) \
  ::zun::TraceCheckFailure((tracer), __FILE__, __LINE__, (expression), (result), (message))
