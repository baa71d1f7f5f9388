// Transfers through real proxies inside a network sandbox: tinyproxy with
// Basic authentication carries CONNECT to nginx, squid offers NTLM and Basic
// in its 407, scripted python3 peers echo a POST and record the
// Proxy-Authorization they get while the verbose trace keeps no secret; and
// clients with proxy support walk a proxy list, prompt for credentials and
// take the scheme a 407 offers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "network_services/source/http_client/http_client_factory.h"
#include "network_services/source/http_client/tests/peers_support.h"
#include "network_services/source/http_client/tests/proxy_peers_support.h"
#include "network_services/testing/test_pki/test_pki.h"
#include "network_services/source/http_client/transfer_callbacks.h"
#include "platform/curl/curl_binding.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::http_client {
namespace {

using testing::kProxyPassword;
using testing::kProxyUser;
using testing::ScriptedProxies;

constexpr char kNginxBody[] = "served by nginx\n";

HttpRequestParams TrustingTheTestAuthority() {
  const std::string& ca = zun::testing::Pki().authority.cert_pem;
  HttpRequestParams params;
  params.SslCerificatesFile = wstring_t(std::u16string(ca.begin(), ca.end()));
  return params;
}

// The client tests' nginx, serving kNginxBody at /index.html.
zun::testing::SandboxPeer StartNginx(zun::testing::NetworkSandbox& box) {
  std::filesystem::create_directories(box.directory() + "/www");
  std::ofstream(box.directory() + "/www/index.html") << kNginxBody;
  return testing::StartNginx(box);
}

bool Offers(const std::vector<HttpHeaderItem>& headers, std::string_view scheme) {
  for (const HttpHeaderItem& h : headers) {
    const std::string name(h.Name.data(), h.Name.size());
    const std::string value(h.Value.data(), h.Value.size());
    if (name == "Proxy-Authenticate" && value.starts_with(scheme)) return true;
  }
  return false;
}

ProxyRecord Proxy(int port, std::uint32_t kind, std::string user = {}, std::string password = {}) {
  return {kind, "127.0.0.1", static_cast<std::uint16_t>(port), std::move(user), std::move(password)};
}

TEST(HttpProxy, ProxyAuthenticateScanPrefersNtlm) {
  struct Case {
    const char* name;
    std::vector<HttpHeaderItem> fields;
    std::uint32_t offered;
  } cases[] = {
      {"none", {{string_t("Content-Length"), string_t("0")}}, 0},
      {"Basic", {{string_t("Proxy-Authenticate"), string_t("Basic realm=\"p\"")}}, 1},
      {"Basic, then NTLM",
       {{string_t("Proxy-Authenticate"), string_t("Basic realm=\"p\"")},
        {string_t("Proxy-Authenticate"), string_t("NTLM")}},
       2},
      {"any case", {{string_t("proxy-authenticate"), string_t("ntlm")}}, 2},
      {"an unknown scheme", {{string_t("Proxy-Authenticate"), string_t("Negotiate")}}, 0},
      {"a server's offer is not the proxy's", {{string_t("WWW-Authenticate"), string_t("NTLM")}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(OfferedProxyAuthentication(c.fields), c.offered) << c.name;
}

TEST(HttpProxy, TinyproxyCarriesConnectToNginx) {
  ASSERT_TRUE(zun::testing::Pki().ok);
  zun::testing::RunInNetworkSandbox({}, [&](zun::testing::NetworkSandbox& box) {
    ASSERT_EQ(platform::LoadCurl(), 0u);
    auto nginx = StartNginx(box);
    auto tinyproxy = testing::StartTinyproxy(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const HttpRequestParams params = TrustingTheTestAuthority();
    const std::u16string https = u"https://127.0.0.1:8443/index.html";
    const std::u16string http = u"http://127.0.0.1:8090/index.html";
    struct Case {
      const char* name;
      const std::u16string* url;
      ProxyRecord proxy;
      std::uint16_t status;
      std::uint32_t offered;  // what the answer's fields offer for the next try
    } cases[] = {
        {"CONNECT with the password", &https, Proxy(testing::kTinyproxyPort, 1, kProxyUser, kProxyPassword), 200, 0},
        {"GET with the password", &http, Proxy(testing::kTinyproxyPort, 1, kProxyUser, kProxyPassword), 200, 0},
        // A CONNECT answered 407 is a completed transfer: 0 with the status.
        // tinyproxy answers wrong credentials with 401 and no offer: the
        // transfer is complete, nothing is tried again.
        {"CONNECT with a bad password", &https, Proxy(testing::kTinyproxyPort, 1, kProxyUser, "wrong"), 401, 0},
        {"GET with a bad password", &http, Proxy(testing::kTinyproxyPort, 1, kProxyUser, "wrong"), 401, 0},
        // No credentials yet: the 407 offers Basic, which is what makes a
        // request ask its prompt for a user and a password.
        {"CONNECT without credentials", &https, Proxy(testing::kTinyproxyPort, 0), 407, 1},
        {"GET without credentials", &http, Proxy(testing::kTinyproxyPort, 0), 407, 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto* body = new testing::MemoryStream;
      const testing::Outcome out = testing::Transfer(*c.url, c.proxy, params, 0, nullptr, body);
      EXPECT_EQ(out.result, results::kOk);
      EXPECT_EQ(out.status, c.status);
      EXPECT_EQ(OfferedProxyAuthentication(out.headers), c.offered);
      if (c.status == 200) {
        EXPECT_EQ(body->data(), kNginxBody);
      }
      body->Release();
    }
    box.StopPeer(tinyproxy);
    box.StopPeer(nginx);
  });
}

TEST(HttpProxy, SquidOffersNtlmAndBasicAndNtlmIsTakenNext) {
  zun::testing::RunInNetworkSandbox({}, [&](zun::testing::NetworkSandbox& box) {
    ASSERT_EQ(platform::LoadCurl(), 0u);
    auto nginx = StartNginx(box);
    auto squid = testing::StartSquid(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::u16string url = u"http://127.0.0.1:8090/index.html";

    const testing::Outcome first = testing::Transfer(url, Proxy(testing::kSquidPort, 0));
    EXPECT_EQ(first.result, results::kOk);
    EXPECT_EQ(first.status, 407);
    EXPECT_TRUE(Offers(first.headers, "NTLM"));
    EXPECT_TRUE(Offers(first.headers, "Basic"));
    const std::uint32_t next = OfferedProxyAuthentication(first.headers);
    EXPECT_EQ(next, 2u);

    struct Case {
      const char* name;
      ProxyRecord proxy;
      std::uint16_t status;
    } cases[] = {
        {"the offered NTLM", Proxy(testing::kSquidPort, next, "DOMAIN\\someone", "anything"), 200},
        {"Basic with the password", Proxy(testing::kSquidPort, 1, kProxyUser, kProxyPassword), 200},
        {"Basic with a bad password", Proxy(testing::kSquidPort, 1, kProxyUser, "wrong"), 407},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto* body = new testing::MemoryStream;
      const testing::Outcome out = testing::Transfer(url, c.proxy, {}, 0, nullptr, body);
      EXPECT_EQ(out.result, results::kOk);
      EXPECT_EQ(out.status, c.status);
      if (c.status == 200) {
        EXPECT_EQ(body->data(), kNginxBody);
      }
      body->Release();
    }
    box.StopPeer(squid);
    box.StopPeer(nginx);
  });
}

// Echoes a POST's body when it comes with the expected Basic authorization
// (server-user, Server-passw0rd); 403 otherwise.
constexpr char kEchoServer[] =
    "import http.server\n"
    "class H(http.server.BaseHTTPRequestHandler):\n"
    "    def do_POST(self):\n"
    "        body = self.rfile.read(int(self.headers['Content-Length']))\n"
    "        good = self.headers.get('Authorization') == 'Basic c2VydmVyLXVzZXI6U2VydmVyLXBhc3N3MHJk'\n"
    "        self.send_response(200 if good else 403)\n"
    "        self.send_header('Content-Type', 'application/octet-stream')\n"
    "        self.send_header('Content-Length', str(len(body)))\n"
    "        self.end_headers()\n"
    "        self.wfile.write(body)\n"
    "    def log_message(self, *args):\n"
    "        pass\n"
    "http.server.HTTPServer(('127.0.0.1', 8092), H).serve_forever()\n";

// A proxy that answers every request itself with the Proxy-Authorization it
// got as the body, and the request line in X-Request.
constexpr char kRecordingProxy[] =
    "import http.server\n"
    "class H(http.server.BaseHTTPRequestHandler):\n"
    "    def do_GET(self):\n"
    "        body = self.headers.get('Proxy-Authorization', '').encode()\n"
    "        self.send_response(200)\n"
    "        self.send_header('Content-Length', str(len(body)))\n"
    "        self.send_header('X-Request', self.requestline)\n"
    "        self.end_headers()\n"
    "        self.wfile.write(body)\n"
    "    def log_message(self, *args):\n"
    "        pass\n"
    "http.server.HTTPServer(('127.0.0.1', 3130), H).serve_forever()\n";

std::string Field(const std::vector<HttpHeaderItem>& headers, std::string_view name) {
  for (const HttpHeaderItem& h : headers)
    if (std::string_view(h.Name.data(), h.Name.size()) == name) return std::string(h.Value.data(), h.Value.size());
  return "(none)";
}

TEST(HttpProxy, ScriptedPeersAndTheTraceKeepsNoSecret) {
  zun::testing::RunInNetworkSandbox({}, [&](zun::testing::NetworkSandbox& box) {
    ASSERT_EQ(platform::LoadCurl(), 0u);
    auto echo = testing::StartScript(box, "echo.py", kEchoServer, 8092);
    auto recorder = testing::StartScript(box, "recorder.py", kRecordingProxy, 3130);
    ASSERT_FALSE(::testing::Test::HasFailure());
    testing::VerboseTracer verbose;
    ITracer* tracer = &verbose;
    const zun::testing::TestTracer& lines = verbose.inner;
    zun::testing::TestAllocator allocator;
    const std::string server_password = "Server-passw0rd";
    const std::string server_base64 = "c2VydmVyLXVzZXI6U2VydmVyLXBhc3N3MHJk";
    const std::string proxy_base64 = "cHJveHl1c2VyOlByMHh5LXMzY3JldA==";

    {
      HttpRequestParams params;
      auto* basic = params.AuthorizationSettings.Create<HttpProxyBasicAuthorization>(
          DescriptorOf<HttpProxyBasicAuthorization>(), &allocator);
      basic->UserName = string_t("server-user");
      basic->Password = string_t(server_password.c_str());
      const std::string sent(70000, 'p');  // more than one read of the body
      auto* input = new testing::MemoryStream(sent + "&end");
      auto* output = new testing::MemoryStream;
      const testing::Outcome out = testing::Transfer(u"http://127.0.0.1:8092/post", {}, params, 1,
                                                     input, output, tracer);
      EXPECT_EQ(out.result, results::kOk);
      EXPECT_EQ(out.status, 200);
      EXPECT_EQ(output->data(), sent + "&end");
      input->Release();
      output->Release();
    }
    {
      auto* output = new testing::MemoryStream;
      const testing::Outcome out =
          testing::Transfer(u"http://127.0.0.1:8092/through", Proxy(3130, 1, kProxyUser, kProxyPassword),
                            {}, 0, nullptr, output, tracer);
      EXPECT_EQ(out.result, results::kOk);
      EXPECT_EQ(out.status, 200);
      EXPECT_EQ(output->data(), "Basic " + proxy_base64);
      EXPECT_EQ(Field(out.headers, "X-Request"), "GET http://127.0.0.1:8092/through HTTP/1.1");
      output->Release();
    }
    EXPECT_TRUE(lines.Holds("Authorization: [redacted]")) << lines.Dump();
    EXPECT_TRUE(lines.Holds("Proxy-Authorization: [redacted]")) << lines.Dump();
    for (const std::string& secret :
         {server_password, server_base64, std::string(kProxyPassword), proxy_base64})
      EXPECT_FALSE(lines.Holds(secret)) << secret << "\n" << lines.Dump();
    box.StopPeer(recorder);
    box.StopPeer(echo);
  });
}

// A client of the factory with proxy support whose proxies are `proxies`'.
struct ProxyClient {
  explicit ProxyClient(ScriptedProxies& proxies) {
    locator.more = &proxies;
    HttpClientFactoryWithProxy* made = nullptr;
    EXPECT_EQ(CreateObject(&locator, &made), results::kOk) << locator.tracer.Dump();
    factory = InterfacePtr<IHttpClientFactory>::Adopt(made);
    if (factory) {
      EXPECT_EQ(factory->CreateClient(client.Out()), results::kOk);
    }
  }
  struct Answer {
    result_t result = results::kUnexpected;
    HttpResponseParams response;
    std::string body;
  };
  Answer Get(const char16_t* url, const HttpRequestParams& params = {}) {
    Answer answer;
    auto* body = new testing::MemoryStream;
    const std::uint32_t get = http_request_type::kGet;
    answer.result = client->SendRequest(wstring_t(url), &params, &get, nullptr, body, &answer.response);
    answer.body = body->data();
    body->Release();
    return answer;
  }
  testing::ClientLocator locator;
  InterfacePtr<IHttpClientFactory> factory;
  InterfacePtr<IHttpClient> client;
};

constexpr int kClosedPort = 3131;

TEST(HttpProxy, ClientWalksTheListAndEndsAtTinyproxy) {
  ASSERT_TRUE(zun::testing::Pki().ok);
  zun::testing::RunInNetworkSandbox({}, [&](zun::testing::NetworkSandbox& box) {
    box.StartDnsmasq({});  // knows no name: unknown.test is not found
    auto nginx = StartNginx(box);
    auto tinyproxy = testing::StartTinyproxy(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const HttpRequestParams tls = TrustingTheTestAuthority();
    const auto closed = ScriptedProxies::Entry(kClosedPort, 0);
    const auto unknown = ScriptedProxies::Entry(testing::kTinyproxyPort, 0, {}, {}, u"unknown.test");
    const auto good = ScriptedProxies::Entry(testing::kTinyproxyPort, 1, kProxyUser, kProxyPassword);
    struct Case {
      const char* name;
      ProxyList list;
      const char16_t* url;
      std::uint32_t result;
    } cases[] = {
        {"closed, unknown, tinyproxy", {closed, unknown, good}, u"http://127.0.0.1:8090/index.html", 0},
        {"the same over CONNECT", {closed, unknown, good}, u"https://127.0.0.1:8443/index.html", 0},
        {"closed, then unknown", {closed, unknown}, u"http://127.0.0.1:8090/index.html", 0xa0010004},
        {"unknown, then closed", {unknown, closed}, u"http://127.0.0.1:8090/index.html", 0xa0010006},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ScriptedProxies proxies;
      proxies.list = c.list;
      ProxyClient client(proxies);
      ASSERT_TRUE(client.client);
      const auto answer = client.Get(c.url, tls);
      EXPECT_EQ(static_cast<std::uint32_t>(answer.result), c.result) << client.locator.tracer.Dump();
      if (c.result != 0) continue;
      EXPECT_EQ(answer.response.StatusCode, 200);
      EXPECT_EQ(answer.body, kNginxBody);
      // Through a proxy the server's address is not known.
      EXPECT_TRUE(answer.response.ServerAddress.empty()) << answer.response.ServerAddress.view();
      std::lock_guard guard(proxies.lock);
      ASSERT_EQ(proxies.updates.size(), 1u);
      EXPECT_EQ(proxies.updates[0].proxyPort, testing::kTinyproxyPort);
      EXPECT_EQ(proxies.updates[0].proxyHost.view(), u"127.0.0.1");
    }
    box.StopPeer(tinyproxy);
    box.StopPeer(nginx);
  });
}

TEST(HttpProxy, ClientPromptsForTinyproxyCredentials) {
  ASSERT_TRUE(zun::testing::Pki().ok);
  zun::testing::RunInNetworkSandbox({}, [&](zun::testing::NetworkSandbox& box) {
    auto nginx = StartNginx(box);
    auto tinyproxy = testing::StartTinyproxy(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const HttpRequestParams tls = TrustingTheTestAuthority();
    struct Case {
      const char* name;
      std::uint32_t auth_type;  // of the list's entry, which has no user
      bool answers;             // whether the prompt gives credentials
      std::uint16_t status;
      int prompts;
    } cases[] = {
        // The 407 offers Basic: the prompt's credentials make the next try.
        {"no scheme yet, the prompt answers", 0, true, 200, 1},
        // A CONNECT refused with 407 and no credentials to be had: the
        // transfer ends there, 0 with the proxy's status.
        {"Basic, the prompt has nothing", 1, false, 407, 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ScriptedProxies proxies;
      proxies.list = {ScriptedProxies::Entry(testing::kTinyproxyPort, c.auth_type)};
      if (c.answers) proxies.user = kProxyUser, proxies.password = kProxyPassword;
      ProxyClient client(proxies);
      ASSERT_TRUE(client.client);
      const auto answer = client.Get(u"https://127.0.0.1:8443/index.html", tls);
      EXPECT_EQ(answer.result, results::kOk) << client.locator.tracer.Dump();
      EXPECT_EQ(answer.response.StatusCode, c.status);
      EXPECT_TRUE(client.locator.tracer.Holds(": going to prompt user/pwd"));
      std::lock_guard guard(proxies.lock);
      EXPECT_EQ(proxies.prompts, c.prompts);
    }
    box.StopPeer(tinyproxy);
    box.StopPeer(nginx);
  });
}

TEST(HttpProxy, ClientTakesNtlmWhenSquidOffersBoth) {
  zun::testing::RunInNetworkSandbox({}, [&](zun::testing::NetworkSandbox& box) {
    auto nginx = StartNginx(box);
    auto squid = testing::StartSquid(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ScriptedProxies proxies;
    proxies.list = {ScriptedProxies::Entry(testing::kSquidPort, 0, "someone", "anything")};
    ProxyClient client(proxies);
    ASSERT_TRUE(client.client);
    const auto answer = client.Get(u"http://127.0.0.1:8090/index.html");
    EXPECT_EQ(answer.result, results::kOk) << client.locator.tracer.Dump();
    EXPECT_EQ(answer.response.StatusCode, 200);
    EXPECT_EQ(answer.body, kNginxBody);
    std::lock_guard guard(proxies.lock);
    ASSERT_EQ(proxies.updates.size(), 1u);
    EXPECT_EQ(proxies.updates[0].proxyAuth.authType, 2u);  // NTLM, not Basic
    EXPECT_EQ(proxies.prompts, 0);
    box.StopPeer(squid);
    box.StopPeer(nginx);
  });
}

}  // namespace
}  // namespace zun::http_client
