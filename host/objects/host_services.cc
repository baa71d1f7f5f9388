/*
 * Lets a module reach the host's object system through the framework's root locator.
 * ConnectHostObjects builds a ServicesLocator, adds it to the root and then gives the system the
 * root as its framework locator. Through the ServicesLocator a module gets RootProvider for the
 * host's root object and ProxyFactory for framework proxies. A proxy is made in steps:
 * ProxyClassFor names the class, the getter finds its factory, and the new holder takes the object
 * and is asked for the wanted interface.
 */
#include "host/objects/host_services.h"

#include "zun/remoting/host_object_proxies.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"
#include "zun/system/root_locator.h"

namespace zun::host {
namespace {

class RootProvider final : public HeapObject<RootProvider, IHostRootProvider> {
 public:
  explicit RootProvider(HostObjectSystem* system) : system_(system) {}
  // Hands out a borrowed pointer; the root stays the system's.
  result_t GetRoot(HostRoot** root) noexcept override {
    if (!root) return results::kInvalidArgument;
    *root = system_->root();
    return results::kOk;
  }

 private:
  HostObjectSystem* system_;
};

class ProxyFactory final : public HeapObject<ProxyFactory, IHostProxyFactory> {
 public:
  ProxyFactory(IServiceLocator* locator, FactoryGetter getter)
      : locator_(locator), getter_(getter) {}

  result_t GetProxyClass(host_iid_t iid, HostObject* object, clsid_t* class_id) noexcept override {
    return ProxyClassFor(iid, object, class_id);
  }

  result_t CreateZunProxy(host_iid_t iid, HostObject* object, std::uint32_t,
                          void** out) noexcept override {
    if (!out) return results::kInvalidArgument;
    *out = nullptr;
    clsid_t class_id = 0;
    if (result_t r = ProxyClassFor(iid, object, &class_id); Failed(r)) return r;
    InterfacePtr<IObjectFactory> factory;
    if (result_t r = getter_(locator_, class_id, factory.Out()); Failed(r)) return r;
    // Covers a getter that reports success and still leaves no factory.
    if (!factory) return results::kUnexpected;
    InterfacePtr<IHostObjectHolder> holder;
    if (result_t r = factory->CreateInstance(locator_, IHostObjectHolder::kIid, holder.OutVoid());
        Failed(r))
      return r;
    // From here the holder owns the object, and on success the reference in *out keeps the proxy
    // alive after the local holder pointer goes. A failure in the next step has to undo the
    // attachment before that pointer is released.
    if (result_t r = holder->AttachOwned(object); Failed(r)) return r;
    if (result_t r = holder->QueryInterface(iid, out); Failed(r)) {
      // The object stays the caller's: the proxy must not close it.
      holder->Detach();
      return r;
    }
    return results::kOk;
  }

 private:
  IServiceLocator* locator_;
  FactoryGetter getter_;
};

class ServicesLocator final : public HeapObject<ServicesLocator, IServiceLocator> {
 public:
  ServicesLocator(HostObjectSystem* system, IServiceLocator* proxy_locator, FactoryGetter getter)
      : provider_(InterfacePtr<RootProvider>::Adopt(new RootProvider(system))),
        factory_(InterfacePtr<ProxyFactory>::Adopt(new ProxyFactory(proxy_locator, getter))) {}

  result_t GetInterface(iid_t iid, std::uint32_t, void** out) noexcept override {
    if (!out) return results::kInvalidArgument;
    *out = nullptr;
    if (iid == IHostRootProvider::kIid) return provider_->QueryInterface(iid, out);
    if (iid == IHostProxyFactory::kIid) return factory_->QueryInterface(iid, out);
    return results::kNoInterface;
  }

 private:
  InterfacePtr<RootProvider> provider_;
  InterfacePtr<ProxyFactory> factory_;
};

}  // namespace

result_t ProxyClassFor(host_iid_t iid, HostObject* object, clsid_t* class_id) noexcept {
  if (!object || !class_id) return results::kInvalidArgument;
  *class_id = 0;
  // An object offered under an id that is not its own gets no proxy.
  if (object->InterfaceId() != iid) return results::kNoInterface;
  if (iid == host_iids::kInterface31) {
    *class_id = class_ids::kHostInterface31;
    return results::kOk;
  }
  if (iid != host_iids::kIO) return results::kNoInterface;
  HostValue kind;
  // A FileObject defines no kDeviceKind, so GetProperty fails and the file proxy is chosen. The
  // type is tested as well, because a property that is defined but has no value also answers kOk.
  const bool device = object->GetProperty(properties::kDeviceKind, &kind) == host_codes::kOk &&
                      kind.type == HostValueType::kUInt32;
  *class_id = device ? class_ids::kHostDisk : class_ids::kHostFile;
  return results::kOk;
}

result_t CreateHostObjectsLocator(HostObjectSystem* system, IServiceLocator* proxy_locator,
                                  FactoryGetter getter, IServiceLocator** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  if (!system || !proxy_locator || !getter) return results::kInvalidArgument;
  try {
    *out = new ServicesLocator(system, proxy_locator, getter);
    return results::kOk;
  } catch (...) {
    return ResultFromCaughtException();
  }
}

result_t ConnectHostObjects(IServiceLocator* root, HostObjectSystem& system,
                            FactoryGetter getter) noexcept {
  if (!root) return results::kInvalidArgument;
  InterfacePtr<IServiceLocator> services;
  if (result_t r = CreateHostObjectsLocator(&system, root, getter, services.Out()); Failed(r))
    return r;
  // The system takes its reference on the root last, so a failure in either step before leaves it
  // unconnected.
  if (result_t r = AddLocatorToRoot(root, services.get()); Failed(r)) return r;
  system.SetFrameworkLocator(root);
  return results::kOk;
}

}  // namespace zun::host
