#include "network_services/source/proxy_settings_provider/proxy_settings_provider.h"

#include <string>

#include "network_services/source/dns/punycode/host_name_idn.h"
#include "network_services/source/url_parser/url.h"
#include "platform/proxydetect/local_address.h"
#include "zun/rtl/check_trace.h"
#include "zun/rtl/exception.h"

namespace zun::network_services::proxy {
namespace {

using proxy_provider::ProxySettings;
using proxy_provider::ProxySettingsProviderSettings;

constexpr std::uint32_t kNoProxy = 0;
constexpr std::uint32_t kDefaultProxyOnly = 1;
constexpr std::uint32_t kDetect = 2;

struct Target {
  std::u16string key;  // "scheme://host[:port]"
  std::u16string host;
};

Target MakeTarget(const wstring_t& url) {
  const network::UrlView parsed = network::Url::Parse(url.view());
  if (parsed.host.empty())
    throw CheckFailedException("proxy_settings_provider", __LINE__, u"URL without a host");
  network::UrlView key;
  key.scheme = parsed.scheme.empty() ? std::u16string_view(u"http") : parsed.scheme;
  key.host = parsed.host;
  key.port = parsed.port;
  return {network::ComposeUrl(key), std::u16string(parsed.host)};
}

bool IsLocal(std::u16string_view host) {
  wstring_t ascii;
  if (Failed(dns::HostNameToAscii(host, ascii))) return false;
  std::string narrow;
  for (char16_t c : ascii.view()) narrow.push_back(static_cast<char>(c));
  return platform::TestLocalAddress(narrow).local;
}

bool SameHostIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool SameProxy(const ProxySettings& a, const ProxySettings& b) {
  return a.proxyHost == b.proxyHost && a.proxyPort == b.proxyPort &&
         a.proxyType == b.proxyType && a.proxyAuth.authType == b.proxyAuth.authType &&
         a.proxyAuth.userName == b.proxyAuth.userName &&
         a.proxyAuth.password == b.proxyAuth.password;
}

}  // namespace

ProxySettingsProviderSettings ProxySettingsProvider::DefaultSettings() {
  ProxySettingsProviderSettings settings;
  settings.mode = kDetect;
  // A default proxy of type 1, so that the settings read back are accepted.
  settings.defaultProxy.proxyType = proxy_type::HTTP;
  settings.useIESetting = true;
  settings.useProxyForLocalAddresses = false;
  settings.cacheTimeout = 300000;
  settings.cacheClientSettingsTimeout = 60000;
  settings.cacheErrorResolvingTimeout = 300000;
  return settings;
}

ProxySettingsProvider::ProxySettingsProvider(IServiceLocator* locator, platform::TickSource& ticks)
    : ServiceObject(locator),
      ticks_(ticks),
      settings_(DefaultSettings()),
      cache_(static_cast<std::uint32_t>(ticks.Ticks() / 10000)) {}

std::uint32_t ProxySettingsProvider::Now() noexcept {
  return static_cast<std::uint32_t>(ticks_.Ticks() / 10000);
}

IProxyDetector* ProxySettingsProvider::Detector() {
  if (!detector_) locator()->GetInterface(IProxyDetector::kIid, 0, detector_.OutVoid());
  return detector_.get();
}

result_t ProxySettingsProvider::GetProxySettings(const wstring_t& url, std::uint32_t type_mask,
                                                 std::uint32_t timeout_ms,
                                                 ProxyList* out) noexcept {
  if (!out) return results::kInvalidArgument;
  if (type_mask != proxy_type::HTTP) {
    TraceCheckFailure(tracer(), "proxy_settings_provider", 81, "typeMask == proxy_type::HTTP",
                      false, nullptr);
    return results::kInvalidArgument;
  }
  return Guarded(tracer(), "", [&] { return GetProxySettingsThrowing(url, timeout_ms, *out); });
}

result_t ProxySettingsProvider::GetProxySettingsThrowing(const wstring_t& url,
                                                         std::uint32_t timeout_ms,
                                                         ProxyList& out) {
  out.clear();
  platform::CriticalSectionLock lock(lock_);
  const std::uint32_t mode = settings_.mode;
  if (mode == kNoProxy) return results::kOk;
  if (mode != kDefaultProxyOnly && mode != kDetect) return results::kInvalidArgument;
  const Target target = MakeTarget(url);
  bool success = false;
  if (cache_.Lookup(target.key, Now(), out, success))
    return success ? results::kOk : ResultCode(0x80000071);

  result_t result = results::kInvalidState;
  if (mode == kDetect) {
    InterfacePtr<IProxyDetector> detector(Detector());
    if (!detector) return results::kInvalidState;
    lock_.Leave();
    result = detector->GetProxy(url, proxy_type::HTTP, timeout_ms, &out);
    lock_.Enter();
    const ProxySettings& fallback = settings_.defaultProxy;
    if (Succeeded(result) && !fallback.proxyAuth.userName.empty()) {
      for (ProxySettings& proxy : out) {
        if (proxy.proxyAuth.userName.empty() && proxy.proxyPort == fallback.proxyPort &&
            SameHostIgnoringCase(proxy.proxyHost.view(), fallback.proxyHost.view()))
          proxy.proxyAuth = fallback.proxyAuth;
      }
    }
  }
  if (Failed(result) && !settings_.defaultProxy.proxyHost.empty()) {
    if (settings_.useProxyForLocalAddresses || !IsLocal(target.host))
      out.push_back(settings_.defaultProxy);
    result = results::kOk;
  }
  const std::uint32_t now = Now();
  cache_.ApplyClientCredentials(out, now);
  const bool stored_success = !Failed(result);
  cache_.Store(target.key, stored_success, out, now,
               stored_success ? settings_.cacheTimeout : settings_.cacheErrorResolvingTimeout);
  return result;
}

result_t ProxySettingsProvider::UpdateProxyAuthentication(const wstring_t&,
                                                          const ProxySettings& proxy) noexcept {
  if (proxy.proxyType != proxy_type::HTTP) {
    TraceCheckFailure(tracer(), "proxy_settings_provider", 159,
                      "proxy.proxyType == proxy_type::HTTP", false, nullptr);
    return results::kInvalidArgument;
  }
  return Guarded(tracer(), "", [&] {
    platform::CriticalSectionLock lock(lock_);
    return cache_.UpdateCredentials(proxy.proxyHost, proxy.proxyPort, proxy.proxyAuth, Now(),
                                    settings_.cacheClientSettingsTimeout)
               ? results::kOk
               : results::kFalse;
  });
}

result_t ProxySettingsProvider::ApplySettings(
    const ProxySettingsProviderSettings* settings) noexcept {
  return SetSettings(settings);
}

result_t ProxySettingsProvider::SetSettings(
    const ProxySettingsProviderSettings* settings) noexcept {
  if (!settings || settings->defaultProxy.proxyType != proxy_type::HTTP ||
      (settings->mode == kDefaultProxyOnly && settings->defaultProxy.proxyHost.empty()))
    return results::kInvalidArgument;
  return Guarded(tracer(), "", [&] {
    InterfacePtr<IProxyDetectorSettings> detection;
    {
      platform::CriticalSectionLock lock(lock_);
      if (settings->mode != settings_.mode ||
          !SameProxy(settings->defaultProxy, settings_.defaultProxy) ||
          settings->useIESetting != settings_.useIESetting ||
          settings->useProxyForLocalAddresses != settings_.useProxyForLocalAddresses)
        cache_.Clear(Now());
      settings_ = *settings;
      if (IProxyDetector* detector = Detector())
        detector->QueryInterface(IProxyDetectorSettings::kIid, detection.OutVoid());
    }
    if (detection)
      detection->SetDetectionSettings(settings->useIESetting, settings->useProxyForLocalAddresses);
    return results::kOk;
  });
}

result_t ProxySettingsProvider::GetSettings(ProxySettingsProviderSettings* out) noexcept {
  if (!out) return results::kInvalidArgument;
  return Guarded(tracer(), "", [&] {
    platform::CriticalSectionLock lock(lock_);
    *out = settings_;
    return results::kOk;
  });
}

}  // namespace zun::network_services::proxy
