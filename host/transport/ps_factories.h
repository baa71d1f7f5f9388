// The proxy/stub factories a connection uses, found through the proxy/stub
// factory registry of the local service locator and kept once found.
#pragma once

#include <mutex>
#include <unordered_map>

#include "zun/remoting/ps_factory.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/system/ps_factory_registry.h"

namespace zunhost::transport {

class PSFactories {
 public:
  using FactoryPtr = zun::InterfacePtr<zun::remoting::IPSFactory>;

  PSFactories() = default;
  PSFactories(const PSFactories&) = delete;
  PSFactories& operator=(const PSFactories&) = delete;

  // The registry of `locator` (IPSFactoryRegistry::kRegistryIid): 0 or the
  // locator's failure.
  zun::result_t Open(zun::IServiceLocator* locator) noexcept;

  // The factory of `iid`: 0, the registry's failure (0x8000004c for an id
  // nobody serves), 0x80000001 when what it gives is no IPSFactory, or the
  // refusal of Clear once that ran.
  zun::result_t Get(zun::iid_t iid, FactoryPtr* out) noexcept;

  // Drops the registry and every factory; later Gets answer `refusal`.
  void Clear(zun::result_t refusal) noexcept;

 private:
  std::mutex lock_;
  zun::InterfacePtr<zun::IPSFactoryRegistry> registry_;
  std::unordered_map<zun::iid_t, FactoryPtr> factories_;
  zun::result_t refusal_ = 0;
};

}  // namespace zunhost::transport
