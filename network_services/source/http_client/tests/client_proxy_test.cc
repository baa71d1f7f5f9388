// The client's proxy walk against a scripted proxy on 127.0.0.1 that wants
// Basic credentials and records the Proxy-Authorization it gets: the plain
// kind asks its prompt after a 407, the proxy kind walks its provider's
// list past a closed port and answers the 407 with the entry's
// credentials. Also: the verbose trace of a request with credentials holds
// none of them.
#include "network_services/source/http_client/client_impl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "network_services/source/http_client/http_client_factory.h"
#include "network_services/source/http_client/tests/peers_support.h"

namespace zun::http_client {
namespace {

using testing::ClientLocator;
using testing::MemoryStream;

constexpr int kProxyPort = 3128;

// Answers 407 (Basic offered) without Proxy-Authorization, else 200 with
// the body "via proxy"; each Proxy-Authorization it gets goes to auth.log.
constexpr char kProxy[] = R"(
import http.server, sys
log = open(sys.argv[1], 'a')
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def do_GET(self):
        auth = self.headers.get('Proxy-Authorization')
        if not auth:
            body = b'who are you'
            self.send_response(407)
            self.send_header('Proxy-Authenticate', 'Basic realm="test"')
        else:
            log.write(self.path + ' ' + auth + '\n'); log.flush()
            body = b'via proxy'
            self.send_response(200)
            self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(('127.0.0.1', 3128), H).serve_forever()
)";

zun::testing::SandboxPeer StartProxy(zun::testing::NetworkSandbox& box) {
  std::ofstream(box.directory() + "/proxy.py") << kProxy;
  std::string why;
  auto peer = box.StartPeer({"/usr/bin/python3", box.directory() + "/proxy.py", box.directory() + "/auth.log"},
                            "127.0.0.1", kProxyPort, why);
  EXPECT_NE(peer.pid, -1) << why;
  return peer;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class BasicPrompt final : public HeapObject<BasicPrompt, IHttpProxyCredentialsPrompt> {
 public:
  explicit BasicPrompt(IAllocator* allocator) : allocator_(allocator) {}
  result_t PromptProxySettings(IHttpClient*, std::uint16_t status, const HttpRequestInfo* request,
                               HttpProxySettings* proxy) override {
    ++calls;
    last_status = status;
    url = request->Url;
    auto* basic = proxy->AuthorizationSettings.Create<HttpProxyBasicAuthorization>(
        DescriptorOf<HttpProxyBasicAuthorization>(), allocator_);
    basic->UserName = string_t("alice");
    basic->Password = string_t("s3cr3t");
    return calls == 1 ? results::kOk : results::kAccessDenied;
  }
  int calls = 0;
  std::uint16_t last_status = 0;
  wstring_t url;

 private:
  IAllocator* allocator_;
};

TEST(HttpClientProxy, ThePromptAnswersA407) {
  zun::testing::RunInNetworkSandbox({}, [](zun::testing::NetworkSandbox& box) {
    auto proxy_peer = StartProxy(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ClientLocator locator;
    HttpClientFactory* made = nullptr;
    ASSERT_EQ(CreateObject(&locator, &made), results::kOk);
    auto factory = InterfacePtr<HttpClientFactory>::Adopt(made);
    HttpProxySettings proxy;
    proxy.Host = string_t("127.0.0.1");
    proxy.Port = kProxyPort;
    ASSERT_EQ(factory->SetProxySettings(&proxy), results::kOk);
    auto* prompt = new BasicPrompt(&locator.allocator);
    ASSERT_EQ(factory->SetCredentialsPrompt(prompt), results::kOk);
    InterfacePtr<IHttpClient> client;
    ASSERT_EQ(factory->CreateClient(client.Out()), results::kOk);

    HttpRequestParams params;
    const std::uint32_t get = http_request_type::kGet;
    auto* body = new MemoryStream;
    HttpResponseParams response;
    EXPECT_EQ(client->SendRequest(wstring_t(u"http://127.0.0.9/page"), &params, &get, nullptr, body,
                                  &response),
              results::kOk)
        << locator.tracer.Dump();
    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(body->data(), "via proxy");  // the first 407's body is gone
    EXPECT_TRUE(response.ServerAddress.empty());  // through a proxy
    EXPECT_EQ(prompt->calls, 1);
    EXPECT_EQ(prompt->last_status, 407);
    EXPECT_EQ(ReadFile(box.directory() + "/auth.log"), "http://127.0.0.9/page Basic YWxpY2U6czNjcjN0\n");
    EXPECT_TRUE(locator.tracer.Holds("try specified proxy: [\"127.0.0.1:3128\", basic with authstr]"))
        << locator.tracer.Dump();
    body->Release();
    client.reset();
    factory.reset();
    prompt->Release();
    box.StopPeer(proxy_peer);
  });
}

class ListProvider final : public HeapObject<ListProvider, IProxySettingsProvider> {
 public:
  result_t GetProxySettings(const wstring_t&, std::uint32_t, std::uint32_t, ProxyList* out) override {
    proxy_provider::ProxySettings closed;
    closed.proxyHost = wstring_t(u"127.0.0.1");
    closed.proxyPort = 1;
    proxy_provider::ProxySettings wanting;
    wanting.proxyHost = wstring_t(u"127.0.0.1");
    wanting.proxyPort = kProxyPort;
    wanting.proxyAuth.userName = wstring_t(u"bob");
    wanting.proxyAuth.password = wstring_t(u"hunter2");
    *out = {closed, wanting};
    return results::kOk;
  }
  result_t UpdateProxyAuthentication(const wstring_t&, const proxy_provider::ProxySettings& proxy) override {
    updated_port = proxy.proxyPort;
    updated_type = proxy.proxyAuth.authType;
    return results::kOk;
  }
  std::atomic<int> updated_port{0};
  std::atomic<std::uint32_t> updated_type{9};
};

TEST(HttpClientProxy, TheProviderListIsWalked) {
  zun::testing::RunInNetworkSandbox({}, [](zun::testing::NetworkSandbox& box) {
    auto proxy_peer = StartProxy(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ClientLocator locator;
    auto* provider = new ListProvider;
    class Services final : public zun::testing::StackObject<IServiceLocator> {
     public:
      explicit Services(IProxySettingsProvider* p) : p_(p) {}
      result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
        if (iid == IProxySettingsProvider::kIid) return p_->QueryInterface(iid, out);
        *out = nullptr;
        return results::kNoInterface;
      }
      IProxySettingsProvider* p_;
    } services(provider);
    locator.more = &services;
    {
      HttpClientFactoryWithProxy* made = nullptr;
      ASSERT_EQ(CreateObject(&locator, &made), results::kOk) << locator.tracer.Dump();
      auto factory = InterfacePtr<HttpClientFactoryWithProxy>::Adopt(made);
      InterfacePtr<IHttpClient> client;
      ASSERT_EQ(factory->CreateClient(client.Out()), results::kOk);
      HttpRequestParams params;
      const std::uint32_t get = http_request_type::kGet;
      HttpResponseParams response;
      EXPECT_EQ(client->SendRequest(wstring_t(u"http://127.0.0.9/list"), &params, &get, nullptr, nullptr,
                                    &response),
                results::kOk)
          << locator.tracer.Dump();
      EXPECT_EQ(response.StatusCode, 200);
      EXPECT_TRUE(response.ServerAddress.empty());
      // bob:hunter2
      EXPECT_EQ(ReadFile(box.directory() + "/auth.log"), "http://127.0.0.9/list Basic Ym9iOmh1bnRlcjI=\n");
      EXPECT_EQ(provider->updated_port.load(), kProxyPort);
      EXPECT_EQ(provider->updated_type.load(), 1u);
      EXPECT_TRUE(locator.tracer.Holds("try next proxy: [\"127.0.0.1:3128\", no auth]"))
          << locator.tracer.Dump();
      EXPECT_TRUE(locator.tracer.Holds("try next proxy: [\"127.0.0.1:3128\", basic with authstr]"));
    }
    locator.more = nullptr;
    provider->Release();
    box.StopPeer(proxy_peer);
  });
}

TEST(HttpClientProxy, CredentialsStayOutOfTheTrace) {
  zun::testing::RunInNetworkSandbox({}, [](zun::testing::NetworkSandbox& box) {
    auto proxy_peer = StartProxy(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    testing::VerboseLocator locator;
    {
      HttpClientFactory* made = nullptr;
      ASSERT_EQ(CreateObject(&locator, &made), results::kOk);
      auto factory = InterfacePtr<HttpClientFactory>::Adopt(made);
      HttpProxySettings proxy;
      proxy.Host = string_t("127.0.0.1");
      proxy.Port = kProxyPort;
      auto* basic = proxy.AuthorizationSettings.Create<HttpProxyBasicAuthorization>(
          DescriptorOf<HttpProxyBasicAuthorization>(), &locator.base.allocator);
      basic->UserName = string_t("carol");
      basic->Password = string_t("pr0xyPass");
      factory->SetProxySettings(&proxy);
      InterfacePtr<IHttpClient> client;
      ASSERT_EQ(factory->CreateClient(client.Out()), results::kOk);
      HttpRequestParams params;
      auto* server = params.AuthorizationSettings.Create<HttpProxyBasicAuthorization>(
          DescriptorOf<HttpProxyBasicAuthorization>(), &locator.base.allocator);
      server->UserName = string_t("dave");
      server->Password = string_t("serverPass");
      params.HeaderFields.push_back({string_t("Cookie"), string_t("session=c00kie")});
      const std::uint32_t get = http_request_type::kGet;
      HttpResponseParams response;
      EXPECT_EQ(client->SendRequest(wstring_t(u"http://erin:urlPass@127.0.0.9/secret"), &params, &get,
                                    nullptr, nullptr, &response),
                results::kOk);
      EXPECT_EQ(response.StatusCode, 200);
    }
    const std::string trace = locator.tracer.inner.Dump();
    EXPECT_NE(trace.find("CURL: "), std::string::npos) << "no verbose line";
    EXPECT_NE(trace.find("\"http://127.0.0.9/secret\""), std::string::npos) << trace;
    // carol:pr0xyPass, dave:serverPass and their base64 forms, the cookie, the URL's.
    for (const char* secret : {"pr0xyPass", "Y2Fyb2w6cHIweHlQYXNz", "serverPass", "ZGF2ZTpzZXJ2ZXJQYXNz",
                               "c00kie", "urlPass", "ZXJpbjp1cmxQYXNz"})
      EXPECT_EQ(trace.find(secret), std::string::npos) << secret << "\n" << trace;
    box.StopPeer(proxy_peer);
  });
}

}  // namespace
}  // namespace zun::http_client
