// The framework's proxy/stub factory registry (class 0x59e90960): factories
// registered one by one, then whole tables of other modules, asked in
// registration order.
#pragma once

#include <vector>

#include "zun/rtl/object.h"
#include "zun/rtl/sync/read_write_lock.h"
#include "zun/source/system/factory_registry.h"
#include "zun/system/ps_factory_registry.h"

namespace zun::services {

class PSFactoryRegistryImpl final
    : public ServiceObject<PSFactoryRegistryImpl, IPSFactoryRegistry, IPSFactoryTables> {
 public:
  static constexpr clsid_t kClassId = class_ids::kPSFactoryRegistryImpl;

  explicit PSFactoryRegistryImpl(IServiceLocator* locator) : ServiceObject(locator) {}
  result_t Construct() { return lock_.Initialise(); }

  // IPSFactoryRegistry: a clash with a registered table is traced, not refused.
  result_t RegisterFactory(iid_t id, IObject* factory) noexcept override;
  result_t UnregisterFactory(iid_t id) noexcept override { return base_.Unregister(id); }
  result_t GetFactory(iid_t id, IObject** out) noexcept override;
  result_t GetFactoryIds(std::vector<iid_t>* ids) noexcept override;

  // IPSFactoryTables
  result_t Register(IPSFactoryRegistry* table) noexcept override;
  result_t Unregister(IPSFactoryRegistry* table) noexcept override;

  void* QueryOther(iid_t iid) noexcept {
    return iid == IPSFactoryRegistry::kRegistryIid ? static_cast<IPSFactoryRegistry*>(this)
                                                   : nullptr;
  }

 private:
  // Traces an id that a registered table serves already.
  void ReportClash(const char* operation, iid_t id) noexcept;
  bool TableServes(iid_t id) noexcept;

  FactoryRegistry base_;
  ReadWriteLock lock_;  // guards tables_
  std::vector<InterfacePtr<IPSFactoryRegistry>> tables_;
};

}  // namespace zun::services
