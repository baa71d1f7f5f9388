#include "zun/rtl/check_trace.h"

namespace zun {
namespace {

void WriteLine(ITracer* tracer, const CheckFailureText& text, const char* message) noexcept {
  TraceScope scope(tracer, trace_level::kError);
  if (!scope) return;
  TraceFormatter line(scope);
  line << text;
  if (message) line << ", " << message;
}

}  // namespace

TraceFormatter& operator<<(TraceFormatter& line, const CheckFailureText& text) noexcept {
  line << text.file << ":" << static_cast<std::int32_t>(text.line) << "(" << text.expression
       << "),(" << text.condition << ") failed: result = ";
  if (text.is_bool) return line << (text.value ? "1" : "0");
  char hex[9];
  std::uint32_t bits = text.value;
  for (int i = 7; i >= 0; --i) {
    hex[i] = "0123456789abcdef"[bits & 0xF];
    bits >>= 4;
  }
  hex[8] = '\0';
  return line << "0x" << hex;
}

void TraceCheckFailure(ITracer* tracer, const char* file, int line, const char* expression,
                       const char* condition, result_t result, const char* message) noexcept {
  WriteLine(tracer, CheckFailureText::Of(file, line, expression, condition, result), message);
}

void TraceCheckFailure(ITracer* tracer, const char* file, int line, const char* expression,
                       bool value, const char* message) noexcept {
  WriteLine(tracer, CheckFailureText::Of(file, line, expression, value), message);
}

}  // namespace zun
