// What a host gives the proxies and stubs of the proxy resolver and the mail
// sender, built from the module's own parts as a host builds them: a
// counting allocator, a line-keeping tracer, a binary serializer over the
// framework's metainfo registry with the schedule preset and the module
// metainfo table merged in, and a proxy/stub factory registry carrying the
// module's main table and the table of class 0x3d9491cc. Further services
// (what a peer reaches through handle 1) are offered by id. Header only.
#pragma once

#include <map>

#include "remoting/source/factories/module_ps_factory_table.h"
#include "remoting/source/network_ps/proxy_mail_metainfo_getter.h"
#include "serialization/source/binary_serializer.h"
#include "serialization/source/serialization_factory.h"
#include "zun/remoting/module_metainfo_table.h"
#include "zun/remoting/network_interfaces.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/metainfo_registry.h"
#include "zun/source/system/ps_factory_registry_impl.h"

namespace zun::remoting::testing {

class NetworkLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  ~NetworkLocator() { Stop(); }

  // Without `with_network_table` the registry carries the main table only
  // (a host then adds the other, as it does with the module's).
  result_t Start(bool with_network_table = true) {
    if (result_t r = MakeDescriptorRegistry(); Failed(r)) return r;
    serialization::BinarySerializer* serializer_made = nullptr;
    if (result_t r = CreateObject(this, &serializer_made, descriptors.get(), 0u, false); Failed(r))
      return r;
    serializer = InterfacePtr<IBinarySerializer>::Adopt(serializer_made);
    services::PSFactoryRegistryImpl* registry_made = nullptr;
    if (result_t r = CreateObject(this, &registry_made); Failed(r)) return r;
    ps_registry = InterfacePtr<services::PSFactoryRegistryImpl>::Adopt(registry_made);
    ModulePSFactoryTable* main_made = nullptr;
    if (result_t r = CreateObject(this, &main_made); Failed(r)) return r;
    main_table = InterfacePtr<IPSFactoryRegistry>::Adopt(main_made);
    if (result_t r = ps_registry->Register(main_table.get()); Failed(r)) return r;
    if (!with_network_table) return results::kOk;
    IObjectFactory* factory = nullptr;
    if (result_t r =
            GetProxyMailMetaInfoFactory(nullptr, class_ids::kProxyMailPSFactoryTable, &factory);
        Failed(r))
      return r;
    if (result_t r =
            factory->CreateInstance(this, IPSFactoryRegistry::kIid, network_table.OutVoid());
        Failed(r))
      return r;
    return ps_registry->Register(network_table.get());
  }

  // Drops what Start made; the tables go after the registry that holds them.
  void Stop() {
    if (ps_registry) {
      if (network_table) ps_registry->Unregister(network_table.get());
      if (main_table) ps_registry->Unregister(main_table.get());
    }
    ps_registry.reset();
    network_table.reset();
    main_table.reset();
    serializer.reset();
    descriptors.reset();
  }

  // Offers `object` (not held) under `iid`.
  void Offer(iid_t iid, IObject* object) { offered_[iid] = object; }

  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IAllocator::kIid) return allocator.QueryInterface(iid, out);
    if (iid == ITracer::kIid) return tracer.QueryInterface(iid, out);
    if (iid == IBinarySerializer::kIid && serializer) return serializer->QueryInterface(iid, out);
    if ((iid == IPSFactoryRegistry::kRegistryIid || iid == IPSFactoryRegistry::kIid) && ps_registry)
      return ps_registry->QueryInterface(iid, out);
    if (auto it = offered_.find(iid); it != offered_.end())
      return it->second->QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }

  // References still held on the locator and its allocator and tracer.
  std::uint32_t outstanding() const { return refs() + allocator.refs() + tracer.refs(); }

  zun::testing::TestAllocator allocator;
  zun::testing::TestTracer tracer;
  InterfacePtr<IMetaInfoRegistry> descriptors;
  InterfacePtr<IBinarySerializer> serializer;
  InterfacePtr<services::PSFactoryRegistryImpl> ps_registry;
  InterfacePtr<IPSFactoryRegistry> main_table;
  InterfacePtr<IPSFactoryRegistry> network_table;

 private:
  // The framework's registry with the two tables as its providers.
  result_t MakeDescriptorRegistry() {
    IObjectFactory* factory = nullptr;
    if (result_t r = serialization::GetObjectFactory(class_ids::kMetaInfoRegistry, &factory);
        Failed(r))
      return r;
    if (result_t r = factory->CreateInstance(this, IMetaInfoRegistry::kIid, descriptors.OutVoid());
        Failed(r))
      return r;
    InterfacePtr<IMetaInfoRegistrar> registrar;
    if (result_t r = descriptors->QueryInterface(IMetaInfoRegistrar::kIid, registrar.OutVoid());
        Failed(r))
      return r;
    InterfacePtr<IMetaInfoRegistry> schedules;
    if (result_t r =
            serialization::GetObjectFactory(class_ids::kScheduleMetaInfoRegistry, &factory);
        Failed(r))
      return r;
    if (result_t r = factory->CreateInstance(this, IMetaInfoRegistry::kIid, schedules.OutVoid());
        Failed(r))
      return r;
    InterfacePtr<IMetaInfoRegistry> module_table;
    if (result_t r =
            GetProxyMailMetaInfoFactory(nullptr, class_ids::kModuleMetaInfoTable, &factory);
        Failed(r))
      return r;
    if (result_t r = factory->CreateInstance(this, IMetaInfoRegistry::kIid, module_table.OutVoid());
        Failed(r))
      return r;
    if (result_t r = registrar->Register(schedules.get()); Failed(r)) return r;
    return registrar->Register(module_table.get());
  }

  std::map<iid_t, IObject*> offered_;
};

}  // namespace zun::remoting::testing
