#include "host/transport/ps_factories.h"

#include <utility>

namespace zunhost::transport {

zun::result_t PSFactories::Open(zun::IServiceLocator* locator) noexcept {
  zun::InterfacePtr<zun::IPSFactoryRegistry> registry;
  zun::result_t r =
      locator->GetInterface(zun::IPSFactoryRegistry::kRegistryIid, 0, registry.OutVoid());
  if (zun::Failed(r)) return r;
  if (!registry) return zun::results::kNoInterface;
  std::lock_guard guard(lock_);
  registry_ = std::move(registry);
  return zun::results::kOk;
}

zun::result_t PSFactories::Get(zun::iid_t iid, FactoryPtr* out) noexcept {
  out->reset();
  zun::InterfacePtr<zun::IPSFactoryRegistry> registry;
  {
    std::lock_guard guard(lock_);
    if (zun::Failed(refusal_)) return refusal_;
    if (auto it = factories_.find(iid); it != factories_.end()) {
      *out = it->second;
      return zun::results::kOk;
    }
    registry = registry_;
  }
  if (!registry) return zun::results::kNotInitialized;
  // Asked without the lock: the registry may run a factory's creator.
  zun::InterfacePtr<zun::IObject> object;
  zun::result_t r = registry->GetFactory(iid, object.Out());
  if (zun::Failed(r)) return r;
  FactoryPtr factory;
  if (!object) return zun::results::kNoInterface;
  r = object.As(factory);
  if (zun::Failed(r)) return r;

  std::lock_guard guard(lock_);
  if (zun::Failed(refusal_)) return refusal_;
  try {
    // A factory another thread stored first wins; both are the registry's.
    auto [it, added] = factories_.emplace(iid, factory);
    *out = it->second;
  } catch (...) {
    *out = std::move(factory);
  }
  return zun::results::kOk;
}

void PSFactories::Clear(zun::result_t refusal) noexcept {
  zun::InterfacePtr<zun::IPSFactoryRegistry> registry;
  std::unordered_map<zun::iid_t, FactoryPtr> factories;
  {
    std::lock_guard guard(lock_);
    if (zun::Succeeded(refusal_)) refusal_ = refusal;
    registry = std::move(registry_);
    factories.swap(factories_);
  }
}

}  // namespace zunhost::transport
