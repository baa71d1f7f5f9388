// The proxy component's factory getter: 0 and the static factory for
// 0xb4cb1e28 (ProxyDetector) and 0x38255634 (ProxySettingsProvider),
// 0x80000043 and null for any other id.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::network_services::proxy {

result_t GetProxyFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::network_services::proxy
