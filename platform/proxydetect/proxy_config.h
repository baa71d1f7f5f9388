// The user's proxy configuration, as the browser settings give it on the
// platform the component was written for (WinHttpGetIEProxyConfigForCurrentUser),
// and the settings of this layer.
//
// The configuration is read anew on every call:
//   - the manual proxy string "http=<http_proxy>;https=<https_proxy>" from the
//     environment: `http_proxy` in lower case only (CGI servers set
//     HTTP_PROXY from a request's "Proxy:" header), `https_proxy` or else
//     `HTTPS_PROXY`; a value holding ";", "=" or a blank is left out;
//   - auto-detection (WPAD) on and no PAC URL, unless the layer's settings
//     say otherwise.
#pragma once

#include <cstdint>
#include <string>

namespace zun::platform {

struct ProxyDetectSettings {
  bool auto_detect = true;
  // A PAC script's URL; empty: none.
  std::string pac_url;
  // The domain WPAD asks under ("wpad." + domain); empty: the domain of
  // resolv.conf (platform/resolvconf).
  std::string wpad_domain;
};

// Any thread.
void SetProxyDetectSettings(const ProxyDetectSettings& settings);
ProxyDetectSettings GetProxyDetectSettings();

struct UserProxyConfig {
  bool auto_detect = true;
  std::string auto_config_url;
  std::string proxy;  // "http=...;https=..." (either part may be missing)
};

// Always succeeds (answers 0); the failure numbers of the original call do
// not arise here.
std::uint32_t GetUserProxyConfig(UserProxyConfig& out);

}  // namespace zun::platform
