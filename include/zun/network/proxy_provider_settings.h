// The records of the proxy settings provider (class 0x38255634): a proxy in
// the provider's own form, its credentials, and the provider's settings.
// They are stored and handed to the HTTP client; their descriptors are
// registered by the module metainfo table (class 0xb25dc118).
//
// A default record holds empty texts, zeros and false; the values a
// provider starts from are the provider's to set.
#pragma once

#include <cstdint>

#include "zun/rtl/string.h"
#include "zun/serialization/describe.h"

namespace zun::proxy_provider {

struct ProxyAuthentication {
  // Interpreted by the HTTP client's proxy adapter; 0 for a detected proxy.
  std::uint32_t authType = 0;
  wstring_t userName;
  wstring_t password;
};

// One proxy (the resolver's record of the same name is zun::ProxySettings).
struct ProxySettings {
  wstring_t proxyHost;
  std::uint16_t proxyPort = 0;
  ProxyAuthentication proxyAuth;
  std::uint32_t proxyType = 0;
};

struct ProxySettingsProviderSettings {
  // 0 no proxy, 1 the default proxy only, 2 detection with the default proxy
  // as fallback.
  std::uint32_t mode = 0;
  ProxySettings defaultProxy;
  bool useIESetting = false;
  bool useProxyForLocalAddresses = false;
  // Lifetimes of cached answers, milliseconds.
  std::uint32_t cacheTimeout = 0;
  std::uint32_t cacheClientSettingsTimeout = 0;
  std::uint32_t cacheErrorResolvingTimeout = 0;
};

ZUN_DECLARE_SERIALIZABLE(ProxyAuthentication, 0xac3837db)
ZUN_DECLARE_SERIALIZABLE(ProxySettings, 0x5ee7e474)
ZUN_DECLARE_SERIALIZABLE(ProxySettingsProviderSettings, 0x9b81245b)

}  // namespace zun::proxy_provider
