/*
 * Turns the exception being handled into a result code and a trace line, by throwing it again and
 * letting the first matching handler decide.
 */
#include "persistent_queue/connection/dispatch_exceptions.h"

#include <exception>

#include "persistent_queue/connection/source_location.h"
#include "platform/check/internal_check.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::persistent_queue {

result_t DispatchExceptions(IServiceLocator* locator, const char* operation) noexcept {
  if (!locator) ZUN_INTERNAL_CHECK_FAILED();
  InterfacePtr<ITracer> tracer = GetTracerForConstruction(locator);
  ITracer* const trace = tracer.get();
  try {
    // Throws the caller's current exception again so that the handlers below can sort it by type;
    // with none being handled this would call std::terminate.
    throw;
  } catch (const SystemException& e) {
    ZUN_TRACE_ERROR(trace) << kTraceTag << ZUN_SOURCE_LOCATION << operation << "() " << e;
    // An exception that carries a success code must not look like success to the caller, so it
    // becomes kUnspecified.
    return Failed(e.result()) ? e.result() : results::kUnspecified;
  } catch (const ResultCodeException& e) {
    ZUN_TRACE_ERROR(trace) << operation << "() " << e;
    return Failed(e.result()) ? e.result() : results::kUnspecified;
  } catch (const std::exception& e) {
    ZUN_TRACE_ERROR(trace) << kTraceTag << ZUN_SOURCE_LOCATION << operation
                           << "() std::exception " << e.what();
    return results::kUnspecified;
  } catch (...) {
    ZUN_TRACE_ERROR(trace) << kTraceTag << ZUN_SOURCE_LOCATION << operation
                           << "() Unknown exception";
    return results::kUnspecified;
  }
}

}  // namespace zun::persistent_queue
