/*
 * Translates between the client's proxy interfaces and the resolver's. ToResolver and FromResolver
 * mirror each other field by field, and both refuse an authentication kind above 2, so an unknown
 * kind crosses in neither direction. The operations check and convert their input, call the
 * resolver and convert its answer back. Helpers report bad data by throwing, and the Guarded call
 * around each operation turns that into the result code its noexcept method returns.
 */
#include "network_services/source/http_client/http_proxy_adapter.h"

#include <string_view>

#include "network_services/source/url_parser/url.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::http_client {
namespace {

constexpr char kTag[] = "httpcli\t";

[[noreturn]] void ThrowInvalid(const char16_t* message, int line) {
  throw InvalidArgumentException(ZUN_SOURCE_FILE, line, results::kInvalidArgument,
                                 wstring_t(message));
}

// Folds only A to Z, and only in the first argument; the second must already be lower case, or its
// capitals would never match.
bool EqualsNoCase(std::u16string_view text, std::u16string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? text[i] - u'A' + u'a' : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

Endpoint EndpointOf(const wstring_t& url) {
  const network::UrlView view = network::Url::Parse(url.view());
  Endpoint endpoint;
  endpoint.host = wstring_t(view.host);
  // An explicit port wins over the scheme, so a URL of another scheme is accepted as long as it
  // names its port.
  if (!view.port.empty()) {
    std::uint32_t port = 0;
    for (char16_t c : view.port) {
      // The bound is tested after each digit, so the product cannot overflow: "65536" reaches
      // 6553, then 65536, which is above 0xffff and throws.
      if (c < u'0' || c > u'9' || (port = port * 10 + (c - u'0')) > 0xffff)
        ThrowInvalid(u"invalid port", __LINE__);
    }
    endpoint.prot = static_cast<std::uint16_t>(port);
  } else if (EqualsNoCase(view.scheme, u"http")) {
    endpoint.prot = 80;
  } else if (EqualsNoCase(view.scheme, u"https")) {
    endpoint.prot = 443;
  } else {
    ThrowInvalid(u"unknown portname", __LINE__);
  }
  return endpoint;
}

void CheckTypeMask(std::uint32_t type_mask) {
  if (type_mask != proxy_type::HTTP) throw CheckFailedException(ZUN_SOURCE_FILE, __LINE__);
}

ProxySettings ToResolver(const proxy_provider::ProxySettings& from) {
  if (from.proxyAuth.authType > 2) ThrowInvalid(u"Unknown authentication type", __LINE__);
  ProxySettings to;
  to.proxyEndpoint.host = from.proxyHost;
  to.proxyEndpoint.prot = from.proxyPort;
  to.proxyAuth.username = from.proxyAuth.userName;
  to.proxyAuth.password = from.proxyAuth.password;
  to.proxyAuth.method = from.proxyAuth.authType;
  to.proxyType = from.proxyType;
  return to;
}

proxy_provider::ProxySettings FromResolver(const ProxySettings& from) {
  if (from.proxyAuth.method > 2) ThrowInvalid(u"Unknown authentication method", __LINE__);
  proxy_provider::ProxySettings to;
  to.proxyHost = from.proxyEndpoint.host;
  to.proxyPort = from.proxyEndpoint.prot;
  to.proxyAuth.authType = from.proxyAuth.method;
  to.proxyAuth.userName = from.proxyAuth.username;
  to.proxyAuth.password = from.proxyAuth.password;
  to.proxyType = from.proxyType;
  return to;
}

}  // namespace

HttpProxyAdapter::HttpProxyAdapter(IServiceLocator* locator, IProxyResolver* resolver)
    : ServiceObject(locator), resolver_(resolver) {
  if (!resolver) throw CheckFailedException(ZUN_SOURCE_FILE, __LINE__);
  // The result is not looked at: credentials_ stays null when the resolver lacks this interface,
  // and the two operations that use it test for that.
  resolver->QueryInterface(IProxyResolverCredentials::kIid, credentials_.OutVoid());
}

result_t HttpProxyAdapter::GetProxySettings(const wstring_t& url, std::uint32_t type_mask,
                                            std::uint32_t /*timeout_ms*/,
                                            ProxyList* out) noexcept {
  return Guarded(tracer(), kTag, [&] {
    if (!out) ThrowInvalid(u"no list", __LINE__);
    const Endpoint target = EndpointOf(url);
    CheckTypeMask(type_mask);
    std::vector<ProxySettings> found;
    ZUN_THROW_IF_FAILED(resolver_->ResolveProxies(&target, type_mask, &found));
    // Filled on the side, so an entry with an unknown authentication method throws before the
    // caller's list is touched.
    ProxyList converted;
    converted.reserve(found.size());
    for (const ProxySettings& proxy : found) converted.push_back(FromResolver(proxy));
    *out = std::move(converted);
    return results::kOk;
  });
}

result_t HttpProxyAdapter::UpdateProxyAuthentication(
    const wstring_t& url, const proxy_provider::ProxySettings& proxy) noexcept {
  return Guarded(tracer(), kTag, [&] {
    // Tested before the URL is parsed, so without the second interface even a malformed URL gives
    // kOk.
    if (!credentials_) return results::kOk;
    const Endpoint target = EndpointOf(url);
    const ProxySettings converted = ToResolver(proxy);
    ZUN_THROW_IF_FAILED(credentials_->StoreProxySettings(&target, &converted));
    return results::kOk;
  });
}

result_t HttpProxyAdapter::RequestCredentials(proxy_provider::ProxySettings* proxy) noexcept {
  return Guarded(tracer(), kTag, [&] {
    if (!proxy) ThrowInvalid(u"no proxy", __LINE__);
    if (!credentials_) return results::kNotSupported;
    ProxySettings converted = ToResolver(*proxy);
    const result_t r = credentials_->RequestCredentials(&converted);
    // Written back only on success; a refused prompt leaves the caller's record as it was.
    if (!Failed(r)) *proxy = FromResolver(converted);
    return r;
  });
}

}  // namespace zun::http_client
