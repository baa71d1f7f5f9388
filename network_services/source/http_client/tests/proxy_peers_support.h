// Peers of the proxy tests inside a network sandbox (tinyproxy, squid,
// scripted python3 servers; nginx is the client tests'), a proxy list of the
// test's own for clients, and one transfer through the easy set-up and a
// transfer processor of its own.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "network_services/source/http_client/easy_setup.h"
#include "network_services/testing/network_sandbox/network_sandbox.h"
#include "zun/network/http_client.h"
#include "zun/network/http_records.h"
#include "zun/network/proxy_interfaces.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/trace.h"

namespace zun::http_client::testing {

inline constexpr int kTinyproxyPort = 3128;
inline constexpr int kSquidPort = 3129;
inline constexpr char kProxyUser[] = "proxyuser";
inline constexpr char kProxyPassword[] = "Pr0xy-s3cret";
// tinyproxy on 3128 with BasicAuth kProxyUser/kProxyPassword, CONNECT to
// nginx's TLS port only.
zun::testing::SandboxPeer StartTinyproxy(zun::testing::NetworkSandbox& box);
// squid on 3129 requiring authentication: NTLM (ntlm_fake_auth, any
// credentials) and Basic (basic_ncsa_auth, kProxyUser/kProxyPassword).
zun::testing::SandboxPeer StartSquid(zun::testing::NetworkSandbox& box);
// /usr/bin/python3 running `script` (written to the sandbox as `name`),
// ready once it listens on `port`.
zun::testing::SandboxPeer StartScript(zun::testing::NetworkSandbox& box, const std::string& name,
                                      const std::string& script, int port);

// The proxy settings provider and proxy credentials of a client factory
// with proxy support (through ClientLocator::more): answers `list`, keeps
// what UpdateProxyAuthentication is told and what the requests asked for,
// and fills credentials with `user` and `password` (none: 0x80000042).
class ScriptedProxies final : public zun::testing::StackObject<IServiceLocator> {
 public:
  ScriptedProxies() : provider_(*this), credentials_(*this) {}
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override;

  // An entry of type 1 for 127.0.0.1 (or `host`).
  static proxy_provider::ProxySettings Entry(int port, std::uint32_t auth_type,
                                             const std::string& user = {},
                                             const std::string& password = {},
                                             const char16_t* host = u"127.0.0.1");

  ProxyList list;
  std::string user, password;
  std::mutex lock;
  std::vector<proxy_provider::ProxySettings> updates;  // under `lock`
  int prompts = 0;                                      // under `lock`

 private:
  struct Provider final : zun::testing::StackObject<IProxySettingsProvider> {
    explicit Provider(ScriptedProxies& owner) : owner(owner) {}
    result_t GetProxySettings(const wstring_t& url, std::uint32_t type_mask,
                              std::uint32_t timeout_ms, ProxyList* out) override;
    result_t UpdateProxyAuthentication(const wstring_t& url,
                                       const proxy_provider::ProxySettings& proxy) override;
    ScriptedProxies& owner;
  };
  struct Credentials final : zun::testing::StackObject<IProxyCredentials> {
    explicit Credentials(ScriptedProxies& owner) : owner(owner) {}
    result_t RequestCredentials(proxy_provider::ProxySettings* proxy) override;
    ScriptedProxies& owner;
  };
  Provider provider_;
  Credentials credentials_;
};

struct Outcome {
  result_t result = results::kUnexpected;
  std::uint16_t status = 0;
  std::vector<HttpHeaderItem> headers;
};

// One transfer of `url` through `proxy` (an empty host: none), with its
// verbose lines to `tracer` when it is set.
Outcome Transfer(const std::u16string& url, const ProxyRecord& proxy,
                 const HttpRequestParams& params = {}, std::uint32_t type = 0,
                 IIO* input = nullptr, IIO* output = nullptr, ITracer* tracer = nullptr);

}  // namespace zun::http_client::testing
