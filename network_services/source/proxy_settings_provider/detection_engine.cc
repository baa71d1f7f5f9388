#include "network_services/source/proxy_settings_provider/detection_engine.h"

#include <string>

#include "network_services/source/dns/punycode/host_name_idn.h"
#include "network_services/source/proxy_settings_provider/proxy_strings.h"
#include "network_services/source/url_parser/url.h"
#include "platform/proxydetect/local_address.h"
#include "platform/proxydetect/proxy_config.h"
#include "zun/rtl/exception.h"

namespace zun::network_services::proxy {
namespace {

std::u16string Widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// An ASCII host (HostNameToAscii) as narrow text.
std::string AsciiHost(std::u16string_view host) {
  wstring_t ascii;
  if (const result_t r = dns::HostNameToAscii(host, ascii); Failed(r))
    throw ResultCodeException("proxy_detector", __LINE__, r, u"host name does not convert");
  std::string narrow;
  for (char16_t c : ascii.view()) narrow.push_back(static_cast<char>(c));
  return narrow;
}

}  // namespace

DetectionEngine::DetectionEngine(IServiceLocator* locator) : ServiceObject(locator) {
  std::uint32_t error = 0;
  session_ = platform::ProxySession::Open(error);
  if (!session_) {
    ZUN_TRACE_ERROR(tracer()) << "WinHttpOpen failed; last error is " << error;
  }
}

void DetectionEngine::Run(void*) noexcept {
  if (!session_) return;
  session_->ForgetScripts();
  std::string url;
  if (const std::uint32_t error = session_->DetectAutoProxyConfigUrl(url); error == 0) {
    wpad_suspended_.store(false, std::memory_order_release);
    ZUN_TRACE(tracer(), 700)
        << "WinHttpDetectAutoProxyConfigUrl succeeded; WinHTTP WPAD autodetection enabled";
  } else {
    wpad_suspended_.store(true, std::memory_order_release);
    ZUN_TRACE_ERROR(tracer()) << "WinHttpDetectAutoProxyConfigUrl failed, last error is " << error
                              << ", WinHTTP WPAD autodetection suspended";
  }
}

void DetectionEngine::DetectProxy(const wstring_t& url, bool use_ie, bool proxy_for_locals,
                                  std::uint32_t timeout_ms, ProxyList& out) {
  out.clear();
  const network::UrlView parsed = network::Url::Parse(url.view());
  if (parsed.host.empty()) {
    ZUN_TRACE(tracer(), 800) << "Direct connection is used for empty address '" << url << "'";
    return;
  }
  const std::string host = AsciiHost(parsed.host);
  if (!proxy_for_locals) {
    const platform::LocalAddressAnswer local = platform::TestLocalAddress(host);
    if (local.local) {
      ZUN_TRACE(tracer(), 800) << "Direct connection is used for local address '" << url << "' ("
                               << local.reason << ")";
      return;
    }
  }
  // The script sees the scheme, the host and the port, never the path.
  const std::u16string wide_host = Widen(host);
  network::UrlView target;
  target.scheme = parsed.scheme.empty() ? std::u16string_view(u"http") : parsed.scheme;
  target.host = wide_host;
  target.port = parsed.port;
  const std::u16string composed = network::ComposeUrl(target);
  std::string detection_url;
  for (char16_t c : composed) detection_url.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  DetectForUrl(detection_url, host, use_ie, timeout_ms, out);
  ZUN_TRACE(tracer(), 800) << static_cast<std::uint32_t>(out.size())
                           << " proxy(s) found for address '" << url << "'";
}

void DetectionEngine::DetectForUrl(const std::string& url, const std::string& host, bool use_ie,
                                   std::uint32_t timeout_ms, ProxyList& out) {
  std::string pac_url;
  std::optional<proxy_provider::ProxySettings> manual;
  bool auto_detect = true;
  if (use_ie) {
    platform::UserProxyConfig config;
    platform::GetUserProxyConfig(config);
    ZUN_TRACE(tracer(), 800) << "IE settings: auto = " << static_cast<std::uint32_t>(config.auto_detect)
                             << ", pac url '" << config.auto_config_url << "', proxy '"
                             << config.proxy << "'";
    pac_url = config.auto_config_url;
    manual = ParseManualProxy(Widen(config.proxy), Widen(url));
    auto_detect = config.auto_detect;
  }
  if (auto_detect && DetectByScript(url, host, {}, timeout_ms, out)) return;
  if (!pac_url.empty() && DetectByScript(url, host, pac_url, timeout_ms, out)) return;
  out.clear();
  if (manual) out.push_back(*manual);
}

bool DetectionEngine::DetectByScript(const std::string& url, const std::string& host,
                                     const std::string& pac_url, std::uint32_t timeout_ms,
                                     ProxyList& out) {
  const bool wpad = pac_url.empty();
  if (!session_) return false;
  if (wpad && wpad_suspended()) return false;
  platform::ProxyRequest request{url, host, wpad, pac_url, timeout_ms};
  platform::ProxyInfo info;
  std::string why;
  if (const std::uint32_t error = session_->GetProxyForUrl(request, info, why); error != 0) {
    ZUN_TRACE_ERROR(tracer()) << (wpad ? "WinHttpGetProxyForUrl failed; last error is "
                                       : "WinHttpGetProxyForUrl for custom pac failed; last error is ")
                              << error << " (" << why << ")";
    if (wpad && (error == platform::kErrorAutodetectionFailed ||
                 error == platform::kErrorUnableToDownloadScript))
      wpad_suspended_.store(true, std::memory_order_release);
    return false;
  }
  ZUN_TRACE(tracer(), 800) << (wpad ? "WPAD proxy info: '" : "Custom PAC script proxy info: '")
                           << info.proxy << "'";
  out.clear();
  if (info.no_proxy) return true;
  if (info.proxy.empty()) {
    ZUN_TRACE(tracer(), 500) << (wpad ? "WinHttpGetProxyForUrl returned empty proxy list"
                                      : "WinHttpGetProxyForUrl for custom pac returned empty proxy list");
    return true;
  }
  out = ParseProxyList(Widen(info.proxy));
  if (out.empty()) {
    ZUN_TRACE(tracer(), 500) << "Failed to parse proxy after WinHttpGetProxyForUrl '" << info.proxy
                             << "'";
  }
  return true;
}

}  // namespace zun::network_services::proxy
