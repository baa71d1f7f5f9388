// What every proxy/stub factory table of the module is: a factory registry
// filled at construction with entries whose creators make an
// InterfacePSFactory on the first GetFactory, kept for every later request.
// A host registers a table with its proxy/stub factory registry
// (IPSFactoryTables::Register).
#pragma once

#include <cstddef>
#include <vector>

#include "remoting/source/factories/interface_ps_factory.h"
#include "zun/rtl/object.h"
#include "zun/source/system/factory_registry.h"
#include "zun/system/ps_factory_registry.h"

namespace zun::remoting {

// The creator of a table entry: the factory of one interface's entry.
template <const PSInterfaceEntry& kEntry>
result_t MakeInterfacePSFactory(IServiceLocator* locator, IObject** out) {
  return InterfacePSFactory::Create(locator, kEntry, out);
}

template <class Derived>
class PSFactoryTable : public ServiceObject<Derived, IPSFactoryRegistry> {
 public:
  result_t RegisterFactory(iid_t id, IObject* factory) noexcept override {
    return registry_.Register(id, factory);
  }
  result_t UnregisterFactory(iid_t id) noexcept override { return registry_.Unregister(id); }
  result_t GetFactory(iid_t id, IObject** out) noexcept override {
    return registry_.Get(this->locator(), id, out);
  }
  result_t GetFactoryIds(std::vector<iid_t>* ids) noexcept override {
    return registry_.AppendIds(ids);
  }

  // The registry's second id (what a root's registry answers too).
  void* QueryOther(iid_t iid) noexcept {
    return iid == IPSFactoryRegistry::kRegistryIid ? static_cast<IPSFactoryRegistry*>(this)
                                                   : nullptr;
  }

 protected:
  explicit PSFactoryTable(IServiceLocator* locator)
      : ServiceObject<Derived, IPSFactoryRegistry>(locator) {}

  // Adds `count` entries; an id that is there already fails with 0x8000004d.
  result_t AddEntries(const FactoryTableEntry* entries, std::size_t count) {
    return registry_.RegisterTable(entries, count);
  }

 private:
  services::FactoryRegistry registry_;
};

}  // namespace zun::remoting
