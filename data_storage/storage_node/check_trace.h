// The line a failed checked step writes: where, what was checked and the
// result, then an optional message of the caller's.
#pragma once

#include "zun/rtl/result.h"
#include "zun/system/trace.h"

namespace zun::data_storage {

// Writes at level 300 "<file>:<line>(<expression>),(ZUN_SUCCEEDED(_result))
// failed: result = 0x<8 lower-case hex digits>" and, with a message,
// ", <message>". A null tracer writes nothing.
void TraceCheckFailure(ITracer* tracer, const char* file, int line, const char* expression,
                       result_t result, const char* message) noexcept;

}  // namespace zun::data_storage
