// The proxy/stub factory registry: proxy/stub factories kept by interface id.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/iobject.h"

namespace zun {

// Makes the factory of one id on first demand.
using FactoryCreator = result_t (*)(IServiceLocator* locator, IObject** out);

struct FactoryTableEntry {
  iid_t id;
  FactoryCreator creator;
};

struct IPSFactoryRegistry : IObject {
  static constexpr iid_t kIid = 0xa96f285b;
  // The id the root locator's registry answers as well.
  static constexpr iid_t kRegistryIid = 0x75d05098;

  // 0, 0x8000004d when `id` is registered already, 0x80000046 for id 0 or a
  // null factory.
  virtual result_t RegisterFactory(iid_t id, IObject* factory) = 0;
  // 0, or 0x8000004c when `id` is not registered.
  virtual result_t UnregisterFactory(iid_t id) = 0;
  // The factory (one reference), made by its creator on first use: 0,
  // 0x8000004c for an unknown id, 0x8000006a when the entry has neither a
  // factory nor a creator.
  virtual result_t GetFactory(iid_t id, IObject** out) = 0;
  // Appends the registered ids to `ids`: 0, or 0x80000046 for null.
  virtual result_t GetFactoryIds(std::vector<iid_t>* ids) = 0;

 protected:
  ~IPSFactoryRegistry() = default;
};

// The framework's registry also keeps whole tables of other modules, asked
// in registration order after its own factories.
struct IPSFactoryTables : IObject {
  static constexpr iid_t kIid = 0x3e301f74;
  // Adds `table` (once; a table that is there already is not added again).
  // Ids it shares with tables registered before are traced, not refused.
  virtual result_t Register(IPSFactoryRegistry* table) = 0;
  // 0, or 0x8000004c when `table` is not registered.
  virtual result_t Unregister(IPSFactoryRegistry* table) = 0;

 protected:
  ~IPSFactoryTables() = default;
};

namespace class_ids {
inline constexpr clsid_t kPSFactoryRegistry = 0x2839fb5e;
inline constexpr clsid_t kPSFactoryRegistryImpl = 0x59e90960;
}  // namespace class_ids

}  // namespace zun
