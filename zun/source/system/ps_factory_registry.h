// The stand-alone proxy/stub factory registry (class 0x2839fb5e).
#pragma once

#include "zun/rtl/object.h"
#include "zun/source/system/factory_registry.h"
#include "zun/system/ps_factory_registry.h"

namespace zun::services {

class StandalonePSFactoryRegistry final
    : public ServiceObject<StandalonePSFactoryRegistry, IPSFactoryRegistry> {
 public:
  explicit StandalonePSFactoryRegistry(IServiceLocator* locator) : ServiceObject(locator) {}

  result_t RegisterFactory(iid_t id, IObject* factory) noexcept override {
    return registry_.Register(id, factory);
  }
  result_t UnregisterFactory(iid_t id) noexcept override { return registry_.Unregister(id); }
  result_t GetFactory(iid_t id, IObject** out) noexcept override {
    return registry_.Get(locator(), id, out);
  }
  result_t GetFactoryIds(std::vector<iid_t>* ids) noexcept override {
    return registry_.AppendIds(ids);
  }
  // Registers every entry, or none when one of the ids is taken (0x8000004d).
  result_t RegisterFactories(const FactoryTableEntry* table, std::uint32_t count) noexcept {
    return registry_.RegisterTable(table, count);
  }

  void* QueryOther(iid_t iid) noexcept {
    return iid == IPSFactoryRegistry::kRegistryIid ? static_cast<IPSFactoryRegistry*>(this)
                                                   : nullptr;
  }

 private:
  FactoryRegistry registry_;
};

}  // namespace zun::services
