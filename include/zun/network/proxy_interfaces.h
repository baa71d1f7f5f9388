// The proxy component: ProxyDetector (class 0xb4cb1e28) finds the proxies for
// a URL by automatic detection (the environment's proxy settings, WPAD, a PAC
// script); ProxySettingsProvider (class 0x38255634) answers the HTTP client
// from its configured settings, asks the detector in mode 2 and caches the
// answers per target. The host maps the interface ids 0x7eec5f72 and
// 0xf6664e8d of its service locator to the two classes.
//
// Proxy lists are in the order of preference; an empty list with result 0
// means a direct connection. Only proxy type 1 (`proxy_type::HTTP`) exists:
// any other type mask or proxy type answers 0x80000046. Objects are
// free-threaded.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/network/proxy_provider_settings.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"

namespace zun {

namespace proxy_type {
inline constexpr std::uint32_t HTTP = 1;
}  // namespace proxy_type

using ProxyList = std::vector<proxy_provider::ProxySettings>;

// ProxyDetector's detection. `url` is a URL (the scheme may be left out,
// "http" is taken); `timeout_ms` 0 or 0xFFFFFFFF runs the detection on the
// caller's thread without limit, any other value on the detector's pool for
// at most that long.
// Results: 0 with the list (empty: direct; detection failures, bad PAC files
// and unresolvable hosts are direct too); 0x80000046 for a type mask other
// than 1 or a null list; 0x80000221 when the time-out ran out (the list is
// then empty); the pool's code when the request could not be queued; a token
// provider's failure code.
struct IProxyDetector : IObject {
  static constexpr iid_t kIid = 0xf6664e8d;
  virtual result_t GetProxy(const wstring_t& url, std::uint32_t type_mask,
                            std::uint32_t timeout_ms, ProxyList* out) = 0;

 protected:
  ~IProxyDetector() = default;
};

struct IProxyDetectorSettings : IObject {
  static constexpr iid_t kIid = 0x93adc311;
  // `use_ie`: take the environment's proxy settings into account;
  // `proxy_for_locals`: detect also for addresses of the local networks.
  // Answers 0.
  virtual result_t SetDetectionSettings(bool use_ie, bool proxy_for_locals) = 0;

 protected:
  ~IProxyDetectorSettings() = default;
};

// The provider's answer for a URL.
// Results: 0 with the list; 0x80000071 for a cached failed answer (the list
// holds what was cached); 0x8000006a when mode 2 finds no detector;
// 0x80000046 for a type mask other than 1, an unknown mode or a null list;
// 0x80000072 for a URL that does not parse or has no host (traced at level
// 300 with the parser's message).
struct IProxySettingsProvider : IObject {
  static constexpr iid_t kIid = 0x7eec5f72;
  virtual result_t GetProxySettings(const wstring_t& url, std::uint32_t type_mask,
                                    std::uint32_t timeout_ms, ProxyList* out) = 0;
  // Reports the credentials that worked for `proxy` (matched by host and
  // port; `url` is not used). They replace the proxy's credentials in the
  // provider's answers for cacheClientSettingsTimeout ms. Answers 0 when a
  // cached proxy took them, 1 when none did (or that lifetime is 0),
  // 0x80000046 for a proxy type other than 1.
  virtual result_t UpdateProxyAuthentication(const wstring_t& url,
                                             const proxy_provider::ProxySettings& proxy) = 0;

 protected:
  ~IProxySettingsProvider() = default;
};

struct IProxySettingsReceiver : IObject {
  static constexpr iid_t kIid = 0x70cc5244;
  // As IProxySettingsProviderConfig::SetSettings.
  virtual result_t ApplySettings(const proxy_provider::ProxySettingsProviderSettings* settings) = 0;

 protected:
  ~IProxySettingsReceiver() = default;
};

struct IProxySettingsProviderConfig : IObject {
  static constexpr iid_t kIid = 0x00bf4877;
  // Answers 0x80000046, changing nothing, for null settings, a default proxy
  // of a type other than 1, or mode 1 without a default proxy host. The cache
  // is cleared unless the mode, the default proxy and both flags stay as
  // they were. The detector (when the locator gives one) gets both flags.
  virtual result_t SetSettings(const proxy_provider::ProxySettingsProviderSettings* settings) = 0;
  // 0x80000046 for a null pointer.
  virtual result_t GetSettings(proxy_provider::ProxySettingsProviderSettings* out) = 0;

 protected:
  ~IProxySettingsProviderConfig() = default;
};

// A user token of the host's token provider. The detector never queries it.
struct IUserToken : IObject {
  static constexpr iid_t kIid = 0xe5db9698;
  // Makes the calling thread act under the token; 0 when it did.
  virtual result_t Apply() = 0;

 protected:
  ~IUserToken() = default;
};

// The host's token provider (a service of the host's locator, optional).
// The detector runs each detection under GetUserToken's token and then
// applies GetReturnToken's token to undo it; slots 4 and 5 are the host's
// and never called by the module.
struct ITokenProvider : IObject {
  static constexpr iid_t kIid = 0xe5db9697;
  virtual result_t GetUserToken(IUserToken** out) = 0;
  virtual result_t Reserved4() = 0;
  virtual result_t Reserved5() = 0;
  virtual result_t GetReturnToken(IUserToken** out) = 0;

 protected:
  ~ITokenProvider() = default;
};

namespace class_ids {
inline constexpr clsid_t kProxyDetector = 0xb4cb1e28;
inline constexpr clsid_t kProxySettingsProvider = 0x38255634;
}  // namespace class_ids

}  // namespace zun
