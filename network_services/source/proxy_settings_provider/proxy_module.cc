#include "network_services/source/proxy_settings_provider/proxy_module.h"

#include "network_services/source/proxy_settings_provider/proxy_detector.h"
#include "network_services/source/proxy_settings_provider/proxy_settings_provider.h"
#include "zun/rtl/static_factory.h"

namespace zun::network_services::proxy {

result_t GetProxyFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<ProxyDetector, ProxySettingsProvider>(class_id, factory);
}

}  // namespace zun::network_services::proxy
