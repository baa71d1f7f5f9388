/*
 * Begins a transaction on construction and rolls it back on destruction unless it was marked
 * committed.
 */
#include "persistent_queue/connection/scoped_transaction.h"

#include "persistent_queue/connection/source_location.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::persistent_queue {

ScopedTransaction::ScopedTransaction(SqliteConnection* connection, IServiceLocator* locator)
    : connection_(connection), locator_(locator) {
  // If this throws, the guard was never constructed, so its destructor does not run and no
  // rollback is sent.
  connection_->Begin();
}

ScopedTransaction::~ScopedTransaction() {
  if (committed_) return;
  // Destructors are noexcept by default, so an exception escaping from here would end the process.
  try {
    connection_->Rollback();
  } catch (const Exception& e) {
    // A SqliteException, or a SystemException of a failed lock wait.
    InterfacePtr<ITracer> tracer = GetTracerForConstruction(locator_);
    ZUN_TRACE_INFO(tracer.get()) << kTraceTag << ZUN_SOURCE_LOCATION
                                 << "ScopedTransaction::~ScopedTransaction() Rollback failed: " << e;
  } catch (...) {
  }
}

}  // namespace zun::persistent_queue
