// The proxy/stub factory registry: proxy/stub factories kept by interface id.
#pragma once

#include <cstdint>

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
  // Registers every entry, or none when one of the ids is taken (0x8000004d).
  virtual result_t RegisterFactories(const FactoryTableEntry* table, std::uint32_t count) = 0;

 protected:
  ~IPSFactoryRegistry() = default;
};

namespace class_ids {
inline constexpr clsid_t kPSFactoryRegistry = 0x2839fb5e;
}

}  // namespace zun
