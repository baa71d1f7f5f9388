// Transfers through real proxies inside a network sandbox: tinyproxy with
// Basic authentication carries CONNECT to nginx, squid offers NTLM and Basic
// in its 407, and scripted python3 peers echo a POST and record the
// Proxy-Authorization they get, while the verbose trace keeps no secret.
#include <gtest/gtest.h>

#include <string>

#include "network_services/source/http_client/tests/proxy_peers_support.h"
#include "network_services/source/http_client/transfer_callbacks.h"
#include "platform/curl/curl_binding.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::http_client {
namespace {

using testing::kProxyPassword;
using testing::kProxyUser;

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
  const zun::testing::TestPki& pki = zun::testing::Pki();
  ASSERT_TRUE(pki.ok);
  zun::testing::RunInNetworkSandbox({}, [&](zun::testing::NetworkSandbox& box) {
    ASSERT_EQ(platform::LoadCurl(), 0u);
    auto nginx = testing::StartNginx(box, pki.server_at_loopback);
    auto tinyproxy = testing::StartTinyproxy(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    HttpRequestParams params;
    params.SslCerificatesFile =
        wstring_t(std::u16string(pki.authority.cert_pem.begin(), pki.authority.cert_pem.end()));
    const std::u16string https = u"https://127.0.0.1:" + std::u16string(u"8443") + u"/";
    const std::u16string http = u"http://127.0.0.1:8080/";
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
        EXPECT_EQ(body->data(), testing::kNginxBody);
      }
      body->Release();
    }
    box.StopPeer(tinyproxy);
    box.StopPeer(nginx);
  });
}

TEST(HttpProxy, SquidOffersNtlmAndBasicAndNtlmIsTakenNext) {
  const zun::testing::TestPki& pki = zun::testing::Pki();
  ASSERT_TRUE(pki.ok);
  zun::testing::RunInNetworkSandbox({}, [&](zun::testing::NetworkSandbox& box) {
    ASSERT_EQ(platform::LoadCurl(), 0u);
    auto nginx = testing::StartNginx(box, pki.server_at_loopback);
    auto squid = testing::StartSquid(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::u16string url = u"http://127.0.0.1:8080/";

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
        EXPECT_EQ(body->data(), testing::kNginxBody);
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
    "http.server.HTTPServer(('127.0.0.1', 8090), H).serve_forever()\n";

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
    auto echo = testing::StartScript(box, "echo.py", kEchoServer, 8090);
    auto recorder = testing::StartScript(box, "recorder.py", kRecordingProxy, 3130);
    ASSERT_FALSE(::testing::Test::HasFailure());
    testing::SettingsTracer verbose(800);
    ITracer* tracer = &verbose;
    const zun::testing::TestTracer& lines = verbose.lines;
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
      const testing::Outcome out = testing::Transfer(u"http://127.0.0.1:8090/post", {}, params, 1,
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
          testing::Transfer(u"http://127.0.0.1:8090/through", Proxy(3130, 1, kProxyUser, kProxyPassword),
                            {}, 0, nullptr, output, tracer);
      EXPECT_EQ(out.result, results::kOk);
      EXPECT_EQ(out.status, 200);
      EXPECT_EQ(output->data(), "Basic " + proxy_base64);
      EXPECT_EQ(Field(out.headers, "X-Request"), "GET http://127.0.0.1:8090/through HTTP/1.1");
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

}  // namespace
}  // namespace zun::http_client
