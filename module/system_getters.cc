// Getters of the components built into this module so far.
#include "module/component_getters.h"
#include "data_storage/storage_component/storage_factory_getter.h"
#include "filesystem_services/source/file_sha256_hasher/file_sha256_hasher.h"
#include "filesystem_services/source/signed_catalog_tools/signed_catalog_tools.h"
#include "key_value_storage/factories/factory_getter.h"
#include "persistent_queue/queue/queue_getter.h"
#include "network_services/source/dns/dns_cache/dns_cache.h"
#include "network_services/source/dns/dns_client/host_resolver.h"
#include "network_services/source/dns/resolver/reverse_lookuper.h"
#include "remoting/source/factories/module_ps_factory_table.h"
#include "remoting/source/host_objects/file_io_proxy_getter.h"
#include "remoting/source/network_ps/proxy_mail_metainfo_getter.h"
#include "zun/rtl/static_factory.h"
#include "zun/source/system/root/root_service_locator.h"

namespace zun::module {

// The module's proxy/stub factory table.
result_t GetObjectFactory_PSFactoryRegistry(IServiceLocator* locator, clsid_t class_id,
                                            IObjectFactory** factory) {
  return remoting::GetPSFactoryTableFactory(locator, class_id, factory);
}

// The proxy/stub factory table of the proxy resolver and the mail sender, and
// the module metainfo table.
result_t zunGetObjectFactory_HardwareInfo2(IServiceLocator* locator, clsid_t class_id,
                                           IObjectFactory** factory) {
  return remoting::GetProxyMailMetaInfoFactory(locator, class_id, factory);
}

// The file factories over host objects and the host object proxies.
result_t zunGetObjectFactory_FileIoProxy(IServiceLocator* locator, clsid_t class_id,
                                         IObjectFactory** factory) {
  return remoting::GetFileIoProxyFactory(locator, class_id, factory);
}

// The DNS client (HostResolver); it compares its id itself.
result_t zunGetObjectFactory_DnsClient(IServiceLocator*, clsid_t class_id,
                                       IObjectFactory** factory) {
  return network_services::dns::GetDnsClientFactory(class_id, factory);
}

// The file SHA-256 hasher (0xbc40d42b); the getter keeps the name of its slot.
result_t GetFileMd5HasherFactory(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  return filesystem_services::GetFileSha256HasherFactory(class_id, factory);
}

// The signed catalog tools (0x21c4b792).
result_t GetSignedCatalogToolsFactory(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  return filesystem_services::signed_catalog_tools::GetSignedCatalogToolsFactory(class_id, factory);
}

// The persistent queue's factory (0x6bbea5ca); the getter compares the id.
namespace SqliteQueueModule {
result_t GetObjectFactory(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  return persistent_queue::GetPersistentQueueFactory(class_id, factory);
}
}  // namespace SqliteQueueModule

// The key/value storage factories; they compare their ids themselves.
result_t GetObjectFactory_KeyValueStorage(IServiceLocator*, clsid_t class_id,
                                          IObjectFactory** factory) {
  return data_storage::GetKeyValueStorageFactory(class_id, factory);
}

// The system's resolvers: ForwardResolver and ReverseLookuper.
result_t GetObjectFactory_DnsResolver(IServiceLocator*, clsid_t class_id,
                                      IObjectFactory** factory) {
  return network_services::dns::GetResolverFactory(class_id, factory);
}

// The DNS cache and its caching fronts.
result_t GetObjectFactory_DnsCache(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  return network_services::dns::GetDnsCacheFactory(class_id, factory);
}

result_t GetObjectFactory_storage(IServiceLocator* locator, clsid_t class_id,
                                  IObjectFactory** factory) {
  return data_storage::GetObjectFactory(locator, class_id, factory);
}

namespace {

// The root's own creation road: the components it starts its standard
// services from are this module's.
struct RootFactoryClass {
  static result_t CreateInstance(IServiceLocator* locator, iid_t iid, void** out) noexcept {
    return services::RootServiceLocator::Create(
        locator, {&GetObjectFactory_system, &GetObjectFactory_storage}, iid, out);
  }
};

}  // namespace

result_t GetObjectFactory_RootServiceLocator(IServiceLocator*, clsid_t class_id,
                                             IObjectFactory** factory) {
  if (class_id != class_ids::kRootServiceLocator) {
    *factory = nullptr;
    return results::kNotImplemented;
  }
  *factory = StaticFactory<RootFactoryClass>::Get();
  return results::kOk;
}

}  // namespace zun::module
