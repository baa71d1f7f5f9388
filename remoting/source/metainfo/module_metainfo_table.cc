/*
 * Keeps the fixed descriptor list in static storage and hands it out by class id to the registry
 * template, which fills a new table from it.
 */
#include "remoting/source/metainfo/module_metainfo_table.h"

#include "zun/key_value_storage/indexed_storage_settings.h"
#include "zun/network/http_records.h"
#include "zun/network/proxy_provider_settings.h"
#include "zun/network/proxy_settings.h"
#include "zun/system_info/memory_monitor_settings.h"

namespace zun::remoting {

// constinit forces the pointers to be compile-time constants, so the list is ready before dynamic
// initializers run. An entry removed without lowering 16 would leave a null pointer at the end.
constinit const std::array<const SerializationDescriptor*, 16> kModuleMetaInfoSet{{
    DescriptorOf<IndexedKeyValueStorageFactorySettings>(),
    DescriptorOf<HttpHeaderItem>(),
    DescriptorOf<HttpRequestInfo>(),
    DescriptorOf<HttpRequestParams>(),
    DescriptorOf<HttpResponseParams>(),
    DescriptorOf<HttpAuthorizationSettings>(),
    DescriptorOf<HttpProxyBasicAuthorization>(),
    DescriptorOf<HttpProxyNtlmAuthorization>(),
    DescriptorOf<HttpProxySettings>(),
    DescriptorOf<proxy_provider::ProxyAuthentication>(),
    DescriptorOf<proxy_provider::ProxySettings>(),
    DescriptorOf<proxy_provider::ProxySettingsProviderSettings>(),
    DescriptorOf<MemoryMonitorSettings>(),
    DescriptorOf<Endpoint>(),
    DescriptorOf<ProxyAuth>(),
    DescriptorOf<ProxySettings>(),
}};

std::span<const SerializationDescriptor* const> ModuleMetaInfoSet(clsid_t class_id) noexcept {
  // A foreign class id gets an empty span, not an error.
  if (class_id != class_ids::kModuleMetaInfoTable) return {};
  return kModuleMetaInfoSet;
}

}  // namespace zun::remoting
