// The proxy adapter over a resolver double: endpoints of URLs, records and
// authentication kinds both ways, and the cases that never reach the
// resolver.
#include "network_services/source/http_client/http_proxy_adapter.h"

#include <gtest/gtest.h>

#include "zun/rtl/live_objects.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::http_client {
namespace {

// A resolver with or without its second interface; keeps what it was given.
class FakeResolver final : public HeapObject<FakeResolver, IProxyResolver, IProxyResolverCredentials> {
 public:
  explicit FakeResolver(bool second) : second_(second) {}

  result_t ResolveProxies(const Endpoint* target, std::uint32_t value,
                          std::vector<ProxySettings>* proxies) override {
    ++calls;
    last_target = *target;
    last_value = value;
    *proxies = answer;
    return result;
  }
  result_t UpdateProxySettings(ProxySettings*) override { return results::kNotImplemented; }
  result_t StoreProxySettings(const Endpoint* target, const ProxySettings* proxy) override {
    ++calls;
    last_target = *target;
    stored = *proxy;
    return result;
  }
  result_t RequestCredentials(ProxySettings* proxy) override {
    ++calls;
    stored = *proxy;
    proxy->proxyAuth.username = wstring_t(u"given");
    proxy->proxyAuth.password = wstring_t(u"secret");
    proxy->proxyAuth.method = 1;
    return result;
  }

  bool second_;
  int calls = 0;
  Endpoint last_target;
  std::uint32_t last_value = 0;
  std::vector<ProxySettings> answer;
  ProxySettings stored;
  result_t result = results::kOk;
};

// Without the second interface the resolver answers only 0xdd4c14c3.
class PlainResolver final : public HeapObject<PlainResolver, IProxyResolver> {
 public:
  result_t ResolveProxies(const Endpoint*, std::uint32_t, std::vector<ProxySettings>* p) override {
    p->clear();
    return results::kOk;
  }
  result_t UpdateProxySettings(ProxySettings*) override { return results::kNotImplemented; }
};

ProxySettings Proxy(const char16_t* host, std::uint16_t port, std::uint32_t method) {
  ProxySettings proxy;
  proxy.proxyEndpoint = {wstring_t(host), port};
  proxy.proxyAuth.username = wstring_t(u"u");
  proxy.proxyAuth.password = wstring_t(u"p");
  proxy.proxyAuth.method = method;
  proxy.proxyType = 1;
  return proxy;
}

class HttpProxyAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live_ = LiveObjects::Count();
    resolver_ = new FakeResolver(true);
    ASSERT_EQ(CreateObject(&locator_, &adapter_, static_cast<IProxyResolver*>(resolver_)),
              results::kOk);
  }
  void TearDown() override {
    if (adapter_) adapter_->Release();
    resolver_->Release();
    EXPECT_EQ(LiveObjects::Count(), live_);
    EXPECT_EQ(locator_.outstanding(), 0u);
  }
  result_t Query(const char16_t* url, ProxyList& list, std::uint32_t mask = 1) {
    return adapter_->GetProxySettings(wstring_t(url), mask, 0, &list);
  }

  zun::testing::TestLocator locator_;
  FakeResolver* resolver_ = nullptr;
  HttpProxyAdapter* adapter_ = nullptr;
  std::uint32_t live_ = 0;
};

TEST_F(HttpProxyAdapterTest, UrlsBecomeEndpoints) {
  struct Case {
    const char16_t* url;
    result_t result;
    const char16_t* host;
    std::uint16_t port;
  } cases[] = {
      {u"https://example.test/a", results::kOk, u"example.test", 443},
      {u"https://example.test:8443/a", results::kOk, u"example.test", 8443},
      {u"HTTP://127.0.0.1/", results::kOk, u"127.0.0.1", 80},
      {u"http://[::1]:65535/", results::kOk, u"::1", 65535},
      {u"ftp://files.test:21/", results::kOk, u"files.test", 21},
      {u"ftp://files.test/", results::kInvalidArgument, nullptr, 0},
      {u"http://host.test:65536/", results::kInvalidArgument, nullptr, 0},
      {u"http://host.test:8x/", results::kInvalidArgument, nullptr, 0},
      {u"http://u:pw@[::1/", ResultCode(0x80000072), nullptr, 0},  // the parser refuses it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::u16string(c.url)));
    const int before = resolver_->calls;
    ProxyList list;
    EXPECT_EQ(Query(c.url, list), c.result);
    if (c.result == results::kOk) {
      EXPECT_EQ(resolver_->last_target, (Endpoint{wstring_t(c.host), c.port}));
      EXPECT_EQ(resolver_->last_value, 1u);
    } else {
      EXPECT_EQ(resolver_->calls, before);
    }
  }
}

TEST_F(HttpProxyAdapterTest, ResultsKeepTheirOrderAndKinds) {
  resolver_->answer = {Proxy(u"a.test", 3128, 0), Proxy(u"b.test", 8080, 2),
                       Proxy(u"c.test", 1, 1)};
  ProxyList list(1);
  ASSERT_EQ(Query(u"http://x.test/", list), results::kOk);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].proxyHost, wstring_t(u"a.test"));
  EXPECT_EQ(list[0].proxyPort, 3128);
  EXPECT_EQ(list[1].proxyHost, wstring_t(u"b.test"));
  EXPECT_EQ(list[1].proxyAuth.authType, 2u);
  EXPECT_EQ(list[2].proxyAuth.authType, 1u);
  EXPECT_EQ(list[2].proxyAuth.userName, wstring_t(u"u"));
  EXPECT_EQ(list[2].proxyAuth.password, wstring_t(u"p"));
  EXPECT_EQ(list[2].proxyType, 1u);

  resolver_->answer.clear();
  ASSERT_EQ(Query(u"http://x.test/", list), results::kOk);
  EXPECT_TRUE(list.empty());

  // An unknown method in an answer, a failing resolver: the list stays.
  list.resize(2);
  resolver_->answer = {Proxy(u"a.test", 1, 3)};
  EXPECT_EQ(Query(u"http://x.test/", list), results::kInvalidArgument);
  EXPECT_EQ(list.size(), 2u);
  resolver_->result = ResultCode(0x80000221);
  EXPECT_EQ(Query(u"http://x.test/", list), ResultCode(0x80000221));
  EXPECT_EQ(list.size(), 2u);
}

TEST_F(HttpProxyAdapterTest, OnlyTheHttpTypeMaskIsAsked) {
  ProxyList list;
  EXPECT_EQ(Query(u"http://x.test/", list, 2), ResultCode(0x80000072));
  EXPECT_EQ(resolver_->calls, 0);
  EXPECT_EQ(adapter_->GetProxySettings(wstring_t(u"http://x.test/"), 1, 0, nullptr),
            results::kInvalidArgument);
}

TEST_F(HttpProxyAdapterTest, StoreAndCredentialsGoToTheSecondInterface) {
  proxy_provider::ProxySettings proxy;
  proxy.proxyHost = wstring_t(u"p.test");
  proxy.proxyPort = 3128;
  proxy.proxyAuth.authType = 2;
  proxy.proxyAuth.userName = wstring_t(u"DOM\\user");
  ASSERT_EQ(adapter_->UpdateProxyAuthentication(wstring_t(u"https://t.test/"), proxy),
            results::kOk);
  EXPECT_EQ(resolver_->last_target, (Endpoint{wstring_t(u"t.test"), 443}));
  EXPECT_EQ(resolver_->stored.proxyEndpoint, (Endpoint{wstring_t(u"p.test"), 3128}));
  EXPECT_EQ(resolver_->stored.proxyAuth.method, 2u);
  EXPECT_EQ(resolver_->stored.proxyAuth.username, wstring_t(u"DOM\\user"));

  ASSERT_EQ(adapter_->RequestCredentials(&proxy), results::kOk);
  EXPECT_EQ(proxy.proxyAuth.authType, 1u);
  EXPECT_EQ(proxy.proxyAuth.userName, wstring_t(u"given"));
  EXPECT_EQ(proxy.proxyAuth.password, wstring_t(u"secret"));
  EXPECT_EQ(proxy.proxyHost, wstring_t(u"p.test"));

  const int before = resolver_->calls;
  proxy.proxyAuth.authType = 3;
  EXPECT_EQ(adapter_->UpdateProxyAuthentication(wstring_t(u"https://t.test/"), proxy),
            results::kInvalidArgument);
  EXPECT_EQ(adapter_->RequestCredentials(&proxy), results::kInvalidArgument);
  EXPECT_EQ(resolver_->calls, before);
}

TEST_F(HttpProxyAdapterTest, AnswersItsTwoInterfaces) {
  for (iid_t iid : {0u, IProxySettingsProvider::kIid, IProxyCredentials::kIid}) {
    void* out = nullptr;
    ASSERT_EQ(adapter_->QueryInterface(iid, &out), results::kOk) << std::hex << iid;
    static_cast<IObject*>(out)->Release();
  }
  void* out = &live_;
  EXPECT_EQ(adapter_->QueryInterface(IProxyResolver::kIid, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
}

TEST(HttpProxyAdapterWithoutSecondInterface, StoresNothingAndHasNoCredentials) {
  zun::testing::TestLocator locator;
  auto* resolver = new PlainResolver;
  HttpProxyAdapter* adapter = nullptr;
  ASSERT_EQ(CreateObject(&locator, &adapter, static_cast<IProxyResolver*>(resolver)),
            results::kOk);
  proxy_provider::ProxySettings proxy;
  EXPECT_EQ(adapter->UpdateProxyAuthentication(wstring_t(u"ftp://no.port/"), proxy),
            results::kOk);
  EXPECT_EQ(adapter->RequestCredentials(&proxy), results::kNotSupported);
  adapter->Release();
  resolver->Release();

  HttpProxyAdapter* none = nullptr;
  EXPECT_EQ(CreateObject(&locator, &none, static_cast<IProxyResolver*>(nullptr)),
            ResultCode(0x80000072));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(locator.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::http_client
