#include "zun/source/system/ps_factory_registry_impl.h"

#include <algorithm>

#include "zun/rtl/exception.h"
#include "zun/rtl/exception_boundary.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::services {

bool PSFactoryRegistryImpl::TableServes(iid_t id) noexcept {
  SharedLock guard(lock_);
  if (Failed(guard.result())) return false;
  for (const auto& table : tables_) {
    InterfacePtr<IObject> factory;
    if (Succeeded(table->GetFactory(id, factory.Out()))) return true;
  }
  return false;
}

void PSFactoryRegistryImpl::ReportClash(const char* operation, iid_t id) noexcept {
  ZUN_TRACE_NOTICE(tracer()) << "zun::services::PSFactoryRegistryImpl::" << operation << " @"
                             << static_cast<const void*>(this) << " Factory id " << id
                             << " has already registred";
}

result_t PSFactoryRegistryImpl::RegisterFactory(iid_t id, IObject* factory) noexcept {
  if (!ZUN_INTERNAL_CHECK(factory != nullptr)) return results::kInvalidArgument;
  if (TableServes(id)) ReportClash("RegisterFactory", id);
  return base_.Register(id, factory);
}

result_t PSFactoryRegistryImpl::GetFactory(iid_t id, IObject** out) noexcept {
  if (!out) return results::kInvalidArgument;
  if (Succeeded(base_.Get(locator(), id, out))) return results::kOk;
  SharedLock guard(lock_);
  if (Failed(guard.result())) return guard.result();
  for (const auto& table : tables_) {
    if (Succeeded(table->GetFactory(id, out))) return results::kOk;
  }
  *out = nullptr;
  return results::kNotFound;
}

result_t PSFactoryRegistryImpl::GetFactoryIds(std::vector<iid_t>* ids) noexcept {
  if (result_t r = base_.AppendIds(ids); Failed(r)) return r;
  SharedLock guard(lock_);
  // A table whose call fails adds nothing.
  for (const auto& table : tables_) table->GetFactoryIds(ids);
  return results::kOk;
}

result_t PSFactoryRegistryImpl::Register(IPSFactoryRegistry* table) noexcept {
  if (!table) return results::kInvalidArgument;
  return Guarded(tracer(), "PSFactoryRegistryImpl::Register: ", [&] {
    std::vector<iid_t> ids;
    table->GetFactoryIds(&ids);
    for (iid_t id : ids) {
      if (TableServes(id)) ReportClash("Register", id);
    }
    ExclusiveLock guard(lock_);
    ZUN_THROW_IF_FAILED(guard.result());
    const bool present = std::any_of(tables_.begin(), tables_.end(),
                                     [&](const auto& held) { return held.get() == table; });
    if (!present) tables_.emplace_back(table);
    return results::kOk;
  });
}

result_t PSFactoryRegistryImpl::Unregister(IPSFactoryRegistry* table) noexcept {
  InterfacePtr<IPSFactoryRegistry> removed;
  {
    ExclusiveLock guard(lock_);
    if (Failed(guard.result())) return guard.result();
    auto it = std::find_if(tables_.begin(), tables_.end(),
                           [&](const auto& held) { return held.get() == table; });
    if (it == tables_.end()) return results::kNotFound;
    removed = std::move(*it);
    tables_.erase(it);
  }
  // The table goes after the lock is left.
  return results::kOk;
}

}  // namespace zun::services
