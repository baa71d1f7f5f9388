/*
 * Builds the proxy configuration from two sources: settings held in one process-wide copy under a
 * mutex, and proxy variables read from the environment at each call.
 */
#include "platform/proxydetect/proxy_config.h"

#include <cstdlib>
#include <mutex>

namespace zun::platform {
namespace {

std::mutex g_lock;
ProxyDetectSettings g_settings;

// An environment value usable inside the proxy string, or empty.
std::string Usable(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return {};
  const std::string text(value);
  // These characters separate the parts of the proxy string, so "a:1;b:2" counts as unset.
  if (text.find_first_of(";= \t") != std::string::npos) return {};
  return text;
}

}  // namespace

void SetProxyDetectSettings(const ProxyDetectSettings& settings) {
  std::lock_guard guard(g_lock);
  g_settings = settings;
}

ProxyDetectSettings GetProxyDetectSettings() {
  std::lock_guard guard(g_lock);
  return g_settings;
}

std::uint32_t GetUserProxyConfig(UserProxyConfig& out) {
  const ProxyDetectSettings settings = GetProxyDetectSettings();
  out.auto_detect = settings.auto_detect;
  out.auto_config_url = settings.pac_url;
  out.proxy.clear();
  const std::string http = Usable("http_proxy");
  std::string https = Usable("https_proxy");
  // Also reached when the lower-case value was rejected.
  if (https.empty()) https = Usable("HTTPS_PROXY");
  if (!http.empty()) out.proxy = "http=" + http;
  // With only b:2 for HTTPS this gives "https=b:2", without a leading semicolon.
  if (!https.empty()) out.proxy += (out.proxy.empty() ? "https=" : ";https=") + https;
  return 0;
}

}  // namespace zun::platform
