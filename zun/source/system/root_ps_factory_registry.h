// The proxy/stub factory registry a root locator embeds (interface id
// 0x75d05098): proxy/stub factories by interface id, in an ordered map under
// one lock.
#pragma once

#include <map>
#include <mutex>

#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"
#include "zun/system/ps_factory_registry.h"

namespace zun::services {

class RootPSFactoryRegistry final
    : public EmbeddedObject<IPSFactoryRegistry, IPSFactoryRegistry::kRegistryIid> {
 public:
  RootPSFactoryRegistry() = default;
  ~RootPSFactoryRegistry();

  // 0, or 0x80000067 when `id` is registered already.
  result_t RegisterFactory(iid_t id, IObject* factory) noexcept override;
  // 0, or 0x80000067 when `id` is not registered.
  result_t UnregisterFactory(iid_t id) noexcept override;
  // 0 with the factory (one reference), or 0x8000004c.
  result_t GetFactory(iid_t id, IObject** out) noexcept override;
  // Lists nothing: empties `ids` (when there is one) and answers 0.
  result_t GetFactoryIds(std::vector<iid_t>* ids) noexcept override {
    if (ids) ids->clear();
    return results::kOk;
  }

 private:
  std::mutex lock_;
  std::map<iid_t, InterfacePtr<IObject>> factories_;
};

}  // namespace zun::services
