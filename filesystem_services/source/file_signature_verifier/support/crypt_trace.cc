/*
 * Writes the verifier's error lines through the framework's error trace macro. Callers pass either
 * a tracer or a locator from which one is obtained, and the forms that take a result code hand it
 * back unchanged.
 */
#include "filesystem_services/source/file_signature_verifier/support/crypt_trace.h"

#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::filesystem_services {

result_t TraceErrorToTracer(ITracer* tracer, result_t result, const char* message) noexcept {
  // The cast makes the code a signed decimal: 0x80000042 is written as -2147483582.
  ZUN_TRACE_ERROR(tracer) << kCryptTag << "Error " << static_cast<std::int32_t>(result) << ": "
                          << message;
  return result;
}

result_t TraceError(IServiceLocator* locator, result_t result, const char* message) noexcept {
  // The temporary that holds the tracer lives until the full expression ends, so the raw pointer
  // stays valid during the call.
  return TraceErrorToTracer(GetTracerForConstruction(locator).get(), result, message);
}

result_t TraceSystemError(IServiceLocator* locator, result_t result, const char* message,
                          std::uint32_t system_error) noexcept {
  // Written in full here, since the system error has to end up on the same line.
  ZUN_TRACE_ERROR(GetTracerForConstruction(locator).get())
      << kCryptTag << "Error " << static_cast<std::int32_t>(result) << ": " << message
      << "(system error: " << system_error << ")";
  return result;
}

result_t TraceCryptCheckFailure(ITracer* tracer, const char* file, int line,
                                const char* expression, result_t result,
                                std::string_view message) noexcept {
  ZUN_TRACE_ERROR(tracer) << CheckFailureText::Of(file, line, expression, kSucceededCondition,
                                                  result)
                          << ", " << kCryptTag << "Error: " << message;
  return result;
}

// There is no result code to hand back; a false value is written as "result = 0".
void TraceCryptCheckFailure(ITracer* tracer, const char* file, int line, const char* expression,
                            bool value, std::string_view message) noexcept {
  ZUN_TRACE_ERROR(tracer) << CheckFailureText::Of(file, line, expression, value) << ", "
                          << kCryptTag << "Error: " << message;
}

}  // namespace zun::filesystem_services
