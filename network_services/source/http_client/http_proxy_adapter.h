// The host's proxy resolver (IProxyResolver, 0xdd4c14c3) seen as the proxy
// settings provider that the HTTP client asks (IProxySettingsProvider): the
// client factory with proxy support builds one when its service locator has
// no provider. The destination URL becomes the resolver's endpoint (its
// host, and its port or the scheme's: http 80, https 443); the proxy records
// and their authentication kinds (0 none, 1 basic, 2 NTLM) are converted both
// ways. Remembering a proxy and asking for credentials go to the resolver's
// second interface (0x219bd025), when it has one.
#pragma once

#include "zun/network/http_client.h"
#include "zun/network/proxy_interfaces.h"
#include "zun/remoting/network_interfaces.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/object.h"

namespace zun::http_client {

class HttpProxyAdapter final
    : public ServiceObject<HttpProxyAdapter, IProxySettingsProvider, IProxyCredentials> {
 public:
  // `resolver` is required (a CheckFailedException otherwise).
  HttpProxyAdapter(IServiceLocator* locator, IProxyResolver* resolver);

  // 0x80000046 for a URL with neither a port nor scheme http or https, a
  // port that is no 16-bit number, a result of an unknown authentication
  // method or a null list; a type mask other than 1 and a URL that does not
  // parse fail too; the resolver's failure is its own code.
  result_t GetProxySettings(const wstring_t& url, std::uint32_t type_mask,
                            std::uint32_t timeout_ms, ProxyList* out) noexcept override;
  // Hands the proxy to the resolver's second interface (0 without one);
  // 0x80000046 for an authentication type outside 0 to 2.
  result_t UpdateProxyAuthentication(const wstring_t& url,
                                     const proxy_provider::ProxySettings& proxy) noexcept override;
  // The resolver's credentials for `proxy`, written back into it;
  // 0x80000042 when the resolver has no second interface.
  result_t RequestCredentials(proxy_provider::ProxySettings* proxy) noexcept override;

 private:
  InterfacePtr<IProxyResolver> resolver_;
  InterfacePtr<IProxyResolverCredentials> credentials_;  // may be null
};

}  // namespace zun::http_client
