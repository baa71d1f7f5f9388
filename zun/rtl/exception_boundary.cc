#include "zun/rtl/exception_boundary.h"

#include <new>
#include <typeinfo>

#include "zun/rtl/exception.h"
#include "zun/rtl/internal_check.h"
#include "zun/rtl/trace_formatter.h"

namespace zun {
namespace {

result_t Classify(ITracer* tracer, const char* prefix) noexcept {
  auto trace = [&](const auto& what) noexcept {
    if (tracer) {
      ZUN_TRACE_ERROR(tracer) << (prefix ? prefix : "") << what;
    }
  };
  try {
    throw;
  } catch (const contract::RequireViolation& e) {
    trace(e.what());
    return results::kRequireViolation;
  } catch (const contract::InvariantViolation& e) {
    trace(e.what());
    return results::kInvariantViolation;
  } catch (const contract::EnsureViolation& e) {
    trace(e.what());
    return results::kEnsureViolation;
  } catch (const ResultCodeException& e) {
    trace(static_cast<const Exception&>(e));
    if (e.result() != 0) return e.result();
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kUnexpected;
  } catch (const Exception& e) {
    trace(e);
    return results::kUnknownException;
  } catch (const std::bad_alloc& e) {
    // Our own allocation failures say "bad allocation"; the library's say
    // nothing useful, so they get the class name.
    trace(typeid(e) == typeid(std::bad_alloc) ? "bad_alloc" : e.what());
    return results::kOutOfMemory;
  } catch (const std::exception& e) {
    trace(e.what());
    return results::kUnknownException;
  } catch (...) {
    trace("unknown exception");
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kUnknownException;
  }
}

}  // namespace

result_t ResultFromCaughtException(ITracer* tracer, const char* prefix) noexcept {
  return Classify(tracer, prefix);
}

result_t ResultFromCaughtException() noexcept { return Classify(nullptr, nullptr); }

result_t ResultFromCurrentException(IServiceLocator* locator, const char* prefix) noexcept {
  InterfacePtr<ITracer> tracer = GetTracerForConstruction(locator);
  return Classify(tracer.get(), prefix);
}

InterfacePtr<ITracer> GetTracerForConstruction(IServiceLocator* locator) noexcept {
  InterfacePtr<ITracer> tracer;
  if (locator && Failed(locator->GetInterface(ITracer::kIid, 0, tracer.OutVoid()))) tracer.reset();
  return tracer;
}

}  // namespace zun
