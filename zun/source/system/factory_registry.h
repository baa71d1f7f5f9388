// A table of factories kept by id, sorted, found by binary search. Each entry
// holds a factory, or a creator that makes the factory on first demand.
// Thread-safe; creators run under the table's lock, so each factory is made
// once.
#pragma once

#include <mutex>
#include <vector>

#include "zun/rtl/interface_ptr.h"
#include "zun/system/ps_factory_registry.h"

namespace zun::services {

class FactoryRegistry {
 public:
  FactoryRegistry() = default;
  FactoryRegistry(const FactoryRegistry&) = delete;
  FactoryRegistry& operator=(const FactoryRegistry&) = delete;

  result_t Register(iid_t id, IObject* factory);
  result_t Unregister(iid_t id);
  result_t Get(IServiceLocator* locator, iid_t id, IObject** out);
  // Registers every entry, or none when one of the ids is taken (0x8000004d).
  result_t RegisterTable(const FactoryTableEntry* table, std::uint32_t count);
  // Appends the ids of the entries, in ascending order.
  result_t AppendIds(std::vector<iid_t>* ids);

 private:
  struct Entry {
    iid_t id;
    FactoryCreator creator;
    InterfacePtr<IObject> factory;
  };
  std::vector<Entry>::iterator Find(iid_t id);

  // Recursive: a creator may ask the registry for another factory.
  std::recursive_mutex lock_;
  std::vector<Entry> entries_;
};

}  // namespace zun::services
