// ProxySettingsProvider (class 0x38255634): which proxies the HTTP client
// uses for a URL. Mode 0 answers direct; mode 1 the default proxy; mode 2
// asks the detector (IProxyDetector from the service locator) and falls back
// to the default proxy when detection fails. Answers are cached per target
// (scheme, host, port): cacheTimeout ms after a success,
// cacheErrorResolvingTimeout ms after a failure. Targets of the local
// networks go direct unless useProxyForLocalAddresses is set.
//
// The default proxy's credentials go only to a detected proxy with the
// default proxy's host (ignoring case) and port: a detected proxy is named
// by the network (WPAD, PAC), which must not collect them.
#pragma once

#include <cstdint>

#include "network_services/source/proxy_settings_provider/answer_cache.h"
#include "network_services/source/socket_library_initializer/socket_library_initializer.h"
#include "platform/sync/critical_section.h"
#include "platform/time/monotonic_clock.h"
#include "zun/network/proxy_interfaces.h"
#include "zun/rtl/object.h"

namespace zun::network_services::proxy {

class ProxySettingsProvider final
    : public ServiceObject<ProxySettingsProvider, IProxySettingsProvider, IProxySettingsReceiver,
                           IProxySettingsProviderConfig> {
 public:
  static constexpr clsid_t kClassId = class_ids::kProxySettingsProvider;

  // `ticks` gives the cache its clock; its milliseconds are taken modulo
  // 2^32, as GetTickCount counts.
  explicit ProxySettingsProvider(IServiceLocator* locator,
                                 platform::TickSource& ticks = platform::SystemTickSource());

  result_t GetProxySettings(const wstring_t& url, std::uint32_t type_mask,
                            std::uint32_t timeout_ms, ProxyList* out) noexcept override;
  result_t UpdateProxyAuthentication(const wstring_t& url,
                                     const proxy_provider::ProxySettings& proxy) noexcept override;
  result_t ApplySettings(const proxy_provider::ProxySettingsProviderSettings* settings) noexcept
      override;
  result_t SetSettings(const proxy_provider::ProxySettingsProviderSettings* settings) noexcept
      override;
  result_t GetSettings(proxy_provider::ProxySettingsProviderSettings* out) noexcept override;

  // The settings a new provider starts from.
  static proxy_provider::ProxySettingsProviderSettings DefaultSettings();

 private:
  std::uint32_t Now() noexcept;
  // The held detector, asked of the locator when none is held; null when
  // the locator has none. Under lock_.
  IProxyDetector* Detector();
  result_t GetProxySettingsThrowing(const wstring_t& url, std::uint32_t timeout_ms,
                                    ProxyList& out);

  SocketLibraryInitializer sockets_;
  platform::TickSource& ticks_;
  platform::CriticalSection lock_;
  proxy_provider::ProxySettingsProviderSettings settings_;
  InterfacePtr<IProxyDetector> detector_;
  AnswerCache cache_;
};

}  // namespace zun::network_services::proxy
