#include "zun/rtl/check_trace.h"

#include "zun/rtl/trace_formatter.h"

namespace zun {

void TraceCheckFailure(ITracer* tracer, const char* file, int line, const char* expression,
                       const char* condition, result_t result, const char* message) noexcept {
  char hex[9];
  auto bits = static_cast<std::uint32_t>(result);
  for (int i = 7; i >= 0; --i) {
    hex[i] = "0123456789abcdef"[bits & 0xF];
    bits >>= 4;
  }
  hex[8] = '\0';
  TraceScope scope(tracer, trace_level::kError);
  if (!scope) return;
  TraceFormatter trace(scope);
  trace << file << ":" << static_cast<std::int32_t>(line) << "(" << expression << "),("
        << condition << ") failed: result = 0x" << hex;
  if (message) trace << ", " << message;
}

}  // namespace zun
