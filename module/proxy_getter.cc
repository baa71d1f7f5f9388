// The proxy component: ProxyDetector (0xb4cb1e28) and ProxySettingsProvider
// (0x38255634).
#include "module/component_getters.h"
#include "network_services/source/proxy_settings_provider/proxy_module.h"

namespace zun::module::ProxyModule {

result_t GetObjectFactory(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  return network_services::proxy::GetProxyFactory(class_id, factory);
}

}  // namespace zun::module::ProxyModule
