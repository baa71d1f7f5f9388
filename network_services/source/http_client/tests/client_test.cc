// The client against nginx on 127.0.0.1 inside a network sandbox: methods,
// bodies, redirects, time-outs, connection reuse, asynchronous requests and
// bad input.
#include "network_services/source/http_client/client_impl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <fstream>
#include <string>

#include "network_services/source/http_client/http_client_factory.h"
#include "network_services/source/http_client/tests/peers_support.h"
#include "network_services/testing/test_pki/test_pki.h"
#include "zun/rtl/live_objects.h"
#include "zun/system/shutdown.h"

namespace zun::http_client {
namespace {

using testing::ClientLocator;
using testing::MemoryStream;
using testing::RecordingCallback;

// A plain factory and one client of it.
struct Client {
  explicit Client(IServiceLocator& locator) {
    HttpClientFactory* made = nullptr;
    EXPECT_EQ(CreateObject(&locator, &made), results::kOk);
    factory = InterfacePtr<IHttpClientFactory>::Adopt(made);
    if (factory) {
      EXPECT_EQ(factory->CreateClient(client.Out()), results::kOk);
    }
  }
  InterfacePtr<IHttpClientFactory> factory;
  InterfacePtr<IHttpClient> client;
};

struct Answer {
  result_t result = results::kUnexpected;
  HttpResponseParams response;
  std::string body;
};

Answer Send(IHttpClient* client, const char16_t* url, std::uint32_t type,
            const HttpRequestParams& params = {}, IIO* input = nullptr) {
  Answer answer;
  auto* body = new MemoryStream;
  answer.result = client->SendRequest(wstring_t(url), &params, &type, input, body, &answer.response);
  answer.body = body->data();
  body->Release();
  return answer;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string HeaderOf(const HttpResponseParams& response, std::string_view name) {
  for (const HttpHeaderItem& item : response.HeaderFields)
    if (item.Name.view() == name) return std::string(item.Value.view());
  return {};
}

TEST(HttpClient, GetHeadAndDelete) {
  zun::testing::NetworkSandboxOptions options;
  zun::testing::RunInNetworkSandbox(options, [](zun::testing::NetworkSandbox& box) {
    WriteFile(box.directory() + "/www/hello.txt", "hello\n");
    WriteFile(box.directory() + "/www/gone.txt", "bye\n");
    auto nginx = testing::StartNginx(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    {
      ClientLocator locator;
      Client c(locator);
      ASSERT_TRUE(c.client);

      Answer get = Send(c.client.get(), u"http://127.0.0.1:8090/hello.txt", http_request_type::kGet);
      EXPECT_EQ(get.result, results::kOk) << locator.tracer.Dump();
      EXPECT_EQ(get.response.StatusCode, 200);
      EXPECT_EQ(get.body, "hello\n");
      EXPECT_EQ(get.response.DataContentType, string_t("text/plain"));
      EXPECT_EQ(get.response.ServerAddress, string_t("127.0.0.1"));
      EXPECT_EQ(HeaderOf(get.response, "Content-Length"), "6");

      Answer head = Send(c.client.get(), u"http://127.0.0.1:8090/hello.txt", http_request_type::kHead);
      EXPECT_EQ(head.result, results::kOk);
      EXPECT_EQ(head.response.StatusCode, 200);
      EXPECT_EQ(head.body, "");
      EXPECT_EQ(HeaderOf(head.response, "Content-Length"), "6");

      Answer missing = Send(c.client.get(), u"http://127.0.0.1:8090/none.txt", http_request_type::kGet);
      EXPECT_EQ(missing.result, results::kOk);  // the server answered
      EXPECT_EQ(missing.response.StatusCode, 404);

      Answer del = Send(c.client.get(), u"http://127.0.0.1:8090/gone.txt", http_request_type::kDelete);
      EXPECT_EQ(del.result, results::kOk);
      EXPECT_EQ(del.response.StatusCode, 204);
      EXPECT_FALSE(std::filesystem::exists(box.directory() + "/www/gone.txt"));
      EXPECT_TRUE(locator.tracer.Holds("httpcli\tNew request (Req ")) << locator.tracer.Dump();
    }
    box.StopPeer(nginx);
  });
}


// Starts nginx over www/ with the files the tests ask for; stops it at the end.
class Nginx {
 public:
  explicit Nginx(zun::testing::NetworkSandbox& box) : box_(box) {
    WriteFile(box.directory() + "/www/hello.txt", "hello\n");
    WriteFile(box.directory() + "/www/slow/big.bin", std::string(64 * 1024, 's'));
    peer_ = testing::StartNginx(box);
  }
  ~Nginx() { box_.StopPeer(peer_); }

 private:
  zun::testing::NetworkSandbox& box_;
  zun::testing::SandboxPeer peer_;
};

TEST(HttpClient, PutAfterAnInterimAnswerKeepsOnlyTheFinalHeaders) {
  zun::testing::RunInNetworkSandbox({}, [](zun::testing::NetworkSandbox& box) {
    Nginx nginx(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    testing::VerboseLocator verbose;
    ClientLocator& locator = verbose.base;
    Client c(verbose);
    std::string content(64 * 1024, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
    auto* input = new MemoryStream(content);
    HttpRequestParams params;
    params.HeaderFields.push_back({string_t("Expect"), string_t("100-continue")});
    Answer put = Send(c.client.get(), u"http://127.0.0.1:8090/up/put.bin", http_request_type::kPut,
                      params, input);
    input->Release();
    EXPECT_EQ(put.result, results::kOk) << locator.tracer.Dump();
    EXPECT_EQ(put.response.StatusCode, 201);
    std::ifstream stored(box.directory() + "/www/up/put.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), content);
    // The 100 answer has no fields; the 201's are there, each once.
    ASSERT_FALSE(put.response.HeaderFields.empty());
    std::set<std::string> names;
    for (const HttpHeaderItem& item : put.response.HeaderFields)
      EXPECT_TRUE(names.insert(std::string(item.Name.view())).second) << item.Name.view();
    EXPECT_TRUE(names.count("Location")) << "the 201's own field";
    EXPECT_TRUE(verbose.tracer.inner.Holds("CURL: HTTP/1.1 100 Continue")) << verbose.tracer.inner.Dump();
  });
}

TEST(HttpClient, RedirectsUpToTheLimit) {
  zun::testing::RunInNetworkSandbox({}, [](zun::testing::NetworkSandbox& box) {
    Nginx nginx(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ClientLocator locator;
    Client c(locator);
    struct Case {
      const char16_t* url;
      std::uint16_t limit;
      std::uint32_t result;
      std::uint16_t status;
    } cases[] = {
        {u"http://127.0.0.1:8090/r1", 2, 0, 200},           // two redirects
        {u"http://127.0.0.1:8090/r2", 2, 0xa0010007, 0},    // three
        {u"http://127.0.0.1:8090/r5", 0xffff, 0, 200},      // no limit
        {u"http://127.0.0.1:8090/r0", 0, 0, 302},           // not followed
    };
    for (const Case& k : cases) {
      const std::u16string_view url(k.url);
      SCOPED_TRACE(::testing::Message() << k.limit << " " << std::string(url.begin(), url.end()));
      HttpRequestParams params;
      params.MaximumRedirectsCount = k.limit;
      Answer a = Send(c.client.get(), k.url, http_request_type::kGet, params);
      EXPECT_EQ(static_cast<std::uint32_t>(a.result), k.result);
      if (k.result == 0) {
        EXPECT_EQ(a.response.StatusCode, k.status);
      }
      if (k.status == 200) {
        EXPECT_EQ(a.body, "hello\n");
      }
    }
  });
}

TEST(HttpClient, ASlowTransferTimesOut) {
  zun::testing::RunInNetworkSandbox({}, [](zun::testing::NetworkSandbox& box) {
    Nginx nginx(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ClientLocator locator;
    Client c(locator);
    HttpRequestParams params;
    params.RequestTimeOut = 300;
    HttpResponseParams untouched;
    untouched.StatusCode = 999;
    const std::uint32_t get = http_request_type::kGet;
    EXPECT_EQ(c.client->SendRequest(wstring_t(u"http://127.0.0.1:8090/slow/big.bin"), &params, &get,
                                    nullptr, nullptr, &untouched),
              ResultCode(0x80000221));
    EXPECT_EQ(untouched.StatusCode, 999);
    EXPECT_TRUE(locator.tracer.Holds(" timed out")) << locator.tracer.Dump();
    bool numbered = false;
    for (std::uint64_t n = 1; n < 64 && !numbered; ++n)
      numbered = locator.tracer.Holds("httpcli\tReq " + std::to_string(n) + " timed out");
    EXPECT_TRUE(numbered);

    auto* callback = new RecordingCallback;
    InterfacePtr<IHttpRequestHandle> handle;
    ASSERT_EQ(c.client->CreateRequest(wstring_t(u"http://127.0.0.1:8090/slow/big.bin"), &params, &get,
                                      nullptr, nullptr, callback, handle.Out()),
              results::kOk);
    EXPECT_EQ(callback->Await(), ResultCode(0x80000221));
    EXPECT_EQ(callback->slot.load(), 4);
    EXPECT_EQ(handle->Wait(), results::kOk);
    handle.reset();
    callback->Release();
  });
}

TEST(HttpClient, WithoutReuseEachRequestHasItsConnection) {
  zun::testing::RunInNetworkSandbox({}, [](zun::testing::NetworkSandbox& box) {
    Nginx nginx(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    for (bool reuse : {true, false}) {
      SCOPED_TRACE(reuse ? "reused" : "not reused");
      ClientLocator locator;
      Client c(locator);  // a factory of its own: no connection kept from before
      if (!reuse) c.client->SetConnectionReuse(0, 7);
      const long before = testing::AcceptedConnections(c.client.get());
      ASSERT_GT(before, 0);
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Send(c.client.get(), u"http://127.0.0.1:8090/hello.txt", http_request_type::kGet).result,
                  results::kOk);
      const long after = testing::AcceptedConnections(c.client.get());
      // The three requests and the second status request.
      EXPECT_EQ(after - before, reuse ? 0 : 4);
    }
  });
}

TEST(HttpClient, AsynchronousRequestsReachTheirCallback) {
  zun::testing::RunInNetworkSandbox({}, [](zun::testing::NetworkSandbox& box) {
    Nginx nginx(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ClientLocator locator;
    Client c(locator);
    HttpRequestParams params;
    const std::uint32_t get = http_request_type::kGet;
    {
      auto* callback = new RecordingCallback;
      auto* body = new MemoryStream;
      InterfacePtr<IHttpRequestHandle> handle;
      ASSERT_EQ(c.client->CreateRequest(wstring_t(u"http://127.0.0.1:8090/hello.txt"), &params, &get,
                                        nullptr, body, callback, handle.Out()),
                results::kOk);
      EXPECT_EQ(handle->Wait(), results::kOk);
      EXPECT_EQ(callback->slot.load(), 3);
      EXPECT_EQ(callback->status.load(), 200);
      EXPECT_EQ(body->data(), "hello\n");
      InterfacePtr<IHttpRequestProgress> progress;
      ASSERT_EQ(handle->QueryInterface(IHttpRequestProgress::kIid, progress.OutVoid()), results::kOk);
      HttpProgressInfo info;
      EXPECT_EQ(progress->GetProgress(&info), ResultCode(1));  // finished
      EXPECT_EQ(info.DownloadCurrentSize, 6u);
      EXPECT_EQ(handle->Cancel(), results::kOk);  // after the end: nothing more
      EXPECT_EQ(callback->slot.load(), 3);
      handle.reset();
      progress.reset();
      body->Release();
      callback->Release();
    }
    {
      auto* callback = new RecordingCallback;
      InterfacePtr<IHttpRequestHandle> handle;
      ASSERT_EQ(c.client->CreateRequest(wstring_t(u"http://127.0.0.1:1/"), &params, &get, nullptr,
                                        nullptr, callback, handle.Out()),
                results::kOk);
      EXPECT_EQ(callback->Await(), ResultCode(0xa0010006));
      EXPECT_EQ(callback->slot.load(), 4);
      handle.reset();
      callback->Release();
    }
    {
      // Without a handle the request is cancelled at once.
      auto* callback = new RecordingCallback;
      ASSERT_EQ(c.client->CreateRequest(wstring_t(u"http://127.0.0.1:8090/slow/big.bin"), &params,
                                        &get, nullptr, nullptr, callback, nullptr),
                results::kOk);
      EXPECT_EQ(callback->Await(), ResultCode(0x80000051));
      EXPECT_EQ(callback->slot.load(), 4);
      callback->Release();
    }
    {
      // A handle released while the transfer runs cancels it too.
      auto* callback = new RecordingCallback;
      InterfacePtr<IHttpRequestHandle> handle;
      ASSERT_EQ(c.client->CreateRequest(wstring_t(u"http://127.0.0.1:8090/slow/big.bin"), &params,
                                        &get, nullptr, nullptr, callback, handle.Out()),
                results::kOk);
      EXPECT_EQ(handle->WaitFor(100), ResultCode(0x80000221));
      handle.reset();
      EXPECT_EQ(callback->Await(), ResultCode(0x80000051));
      callback->Release();
    }
  });
}

TEST(HttpClient, BadInputIsRefusedBeforeSending) {
  zun::testing::RunInNetworkSandbox({}, [](zun::testing::NetworkSandbox& box) {
    Nginx nginx(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ClientLocator locator;
    Client c(locator);
    struct Case {
      const char* name;
      const char16_t* url;
      std::uint32_t type;
      const char* header_name;
      std::string header_value;
      std::uint32_t result;
    } cases[] = {
        {"CR LF in a value", u"http://127.0.0.1:8090/hello.txt", 0, "X-A", "a\r\nX-Injected: 1", 0x80000046},
        {"NUL in a value", u"http://127.0.0.1:8090/hello.txt", 0, "X-A", std::string("a\0b", 3), 0x80000046},
        {"':' in a name", u"http://127.0.0.1:8090/hello.txt", 0, "X:A", "b", 0x80000046},
        {"an empty name", u"http://127.0.0.1:8090/hello.txt", 0, "", "b", 0x80000046},
        {"type 5", u"http://127.0.0.1:8090/hello.txt", 5, nullptr, "", 0x80000046},
        {"PUT without a body", u"http://127.0.0.1:8090/x", 2, nullptr, "", 0x80000046},
        {"a URL libcurl cannot parse", u"http://127.0.0.1:8090:80/", 0, nullptr, "", 0xa0010003},
        {"a scheme other than http", u"file:///etc/passwd", 0, nullptr, "", 0x80000040},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      HttpRequestParams params;
      if (k.header_name)
        params.HeaderFields.push_back({string_t(k.header_name), string_t(k.header_value.data(), k.header_value.size())});
      Answer a = Send(c.client.get(), k.url, k.type, params);
      EXPECT_EQ(static_cast<std::uint32_t>(a.result), k.result);
    }
    EXPECT_TRUE(locator.tracer.Holds("Invalid request type")) << locator.tracer.Dump();
    // Nothing reached the server but the requests that were allowed to go.
    EXPECT_EQ(Send(c.client.get(), u"http://127.0.0.1:8090/hello.txt", 0).result, results::kOk);
  });
}

TEST(HttpClient, TlsIsVerifiedWithOrWithoutACertificatesFile) {
  const zun::testing::TestPki& pki = zun::testing::Pki();
  ASSERT_TRUE(pki.ok);
  zun::testing::RunInNetworkSandbox({}, [&](zun::testing::NetworkSandbox& box) {
    Nginx nginx(box);
    std::string why;
    auto old = box.StartPeer({"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:8445", "-cert",
                              pki.server_at_loopback.cert_pem, "-key", pki.server_at_loopback.key_pem,
                              "-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0", "-www", "-quiet"},
                             "127.0.0.1", 8445, why);
    ASSERT_NE(old.pid, -1) << why;
    ASSERT_FALSE(::testing::Test::HasFailure());
    ClientLocator locator;
    Client c(locator);
    const wstring_t ca_file(std::u16string(pki.authority.cert_pem.begin(), pki.authority.cert_pem.end()));
    for (const testing::TlsCase& k : testing::TlsCases(u"/hello.txt")) {
      SCOPED_TRACE(k.name);
      if (k.env_anchor)
        ::setenv("SSL_CERT_FILE", pki.authority.cert_pem.c_str(), 1);
      else
        ::unsetenv("SSL_CERT_FILE");
      HttpRequestParams params;
      if (k.with_file) params.SslCerificatesFile = ca_file;
      // Reuse would let a verified connection serve the next case.
      c.client->SetConnectionReuse(0, 0);
      Answer a = Send(c.client.get(), k.url.c_str(), http_request_type::kGet, params);
      EXPECT_EQ(static_cast<std::uint32_t>(a.result), k.result);
      if (k.result == 0) {
        EXPECT_EQ(a.response.StatusCode, 200);
        EXPECT_EQ(a.body, "hello\n");
      }
    }
    ::unsetenv("SSL_CERT_FILE");
    box.StopPeer(old);
  });
}

TEST(HttpClient, SettingsOfBothFactoryKinds) {
  ClientLocator locator;
  Client c(locator);
  ASSERT_TRUE(c.client);
  HttpProxySettings defaults;
  defaults.Host = string_t("127.0.0.9");
  defaults.Port = 3128;
  ASSERT_EQ(c.factory->SetProxySettings(&defaults), results::kOk);
  HttpProxySettings out;
  EXPECT_EQ(c.client->GetProxySettings(&out), ResultCode(1));
  EXPECT_EQ(out.Host, string_t("127.0.0.9"));
  HttpProxySettings own;
  own.Host = string_t("127.0.0.8");
  own.Port = 8080;
  EXPECT_EQ(c.client->SetProxySettings(&own), results::kOk);
  EXPECT_EQ(c.client->GetProxySettings(&out), results::kOk);
  EXPECT_EQ(out.Port, 8080u);
  InterfacePtr<IShutdown> shutdown;
  ASSERT_EQ(c.factory->QueryInterface(IShutdown::kIid, shutdown.OutVoid()), results::kOk);
  EXPECT_EQ(shutdown->Shutdown(), results::kOk);
  InterfacePtr<IHttpsCipherSettings> ciphers;
  EXPECT_EQ(c.client->QueryInterface(IHttpsCipherSettings::kIid, ciphers.OutVoid()), results::kOk);

  // Without a provider or a resolver the proxy kind is not made.
  HttpClientFactoryWithProxy* none = nullptr;
  EXPECT_EQ(CreateObject(&locator, &none), results::kNoInterface);

  // With a provider: no settings of its own.
  class Provider final : public zun::testing::StackObject<IProxySettingsProvider> {
   public:
    result_t GetProxySettings(const wstring_t&, std::uint32_t, std::uint32_t, ProxyList* out) override {
      out->clear();
      return results::kOk;
    }
    result_t UpdateProxyAuthentication(const wstring_t&, const proxy_provider::ProxySettings&) override {
      return results::kOk;
    }
  } provider;
  class Services final : public zun::testing::StackObject<IServiceLocator> {
   public:
    explicit Services(IProxySettingsProvider* p) : p_(p) {}
    result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
      if (iid == IProxySettingsProvider::kIid) return p_->QueryInterface(iid, out);
      *out = nullptr;
      return results::kNoInterface;
    }
    IProxySettingsProvider* p_;
  } services(&provider);
  locator.more = &services;
  HttpClientFactoryWithProxy* made = nullptr;
  ASSERT_EQ(CreateObject(&locator, &made), results::kOk) << locator.tracer.Dump();
  auto factory = InterfacePtr<HttpClientFactoryWithProxy>::Adopt(made);
  EXPECT_EQ(factory->SetProxySettings(&defaults), results::kInvalidState);
  EXPECT_EQ(factory->SetCredentialsPrompt(nullptr), results::kInvalidState);
  InterfacePtr<IHttpClientFactoryEx> ex;
  ASSERT_EQ(factory->QueryInterface(IHttpClientFactoryEx::kIid, ex.OutVoid()), results::kOk);
  InterfacePtr<IHttpClient> client;
  ASSERT_EQ(ex->CreateClient(77, client.Out()), results::kOk);
  EXPECT_EQ(client->SetProxySettings(&own), results::kInvalidState);
  EXPECT_EQ(client->GetProxySettings(&out), results::kInvalidState);
  EXPECT_EQ(client->SetCredentialsPrompt(nullptr), results::kInvalidState);
  client.reset();
  ex.reset();
  factory.reset();
  locator.more = nullptr;
}

TEST(HttpClient, TheModuleServesBothFactoriesOnce) {
  IObjectFactory* first = nullptr;
  IObjectFactory* again = nullptr;
  ASSERT_EQ(GetHttpClientFactory(0x5284bbc5, &first), results::kOk);
  ASSERT_EQ(GetHttpClientFactory(0x5284bbc5, &again), results::kOk);
  EXPECT_EQ(first, again);
  ASSERT_EQ(GetHttpClientFactory(0x69dcd555, &again), results::kOk);
  EXPECT_NE(first, again);
  EXPECT_EQ(GetHttpClientFactory(0x69dcd556, &again), results::kNotImplemented);
  EXPECT_EQ(again, nullptr);
}

constexpr char kEcho[] = R"(
import http.server
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        answer = self.command.encode() + b' ' + (self.headers.get('X-Tag') or '').encode() + b' ' + body
        self.send_response(200)
        self.send_header('Content-Type', 'application/octet-stream')
        self.send_header('Content-Length', str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(('127.0.0.1', 8091), H).serve_forever()
)";

TEST(HttpClient, PostSendsItsBodyAndHeaders) {
  zun::testing::RunInNetworkSandbox({}, [](zun::testing::NetworkSandbox& box) {
    std::ofstream(box.directory() + "/echo.py") << kEcho;
    std::string why;
    auto echo = box.StartPeer({"/usr/bin/python3", box.directory() + "/echo.py"}, "127.0.0.1", 8091, why);
    ASSERT_NE(echo.pid, -1) << why;
    ClientLocator locator;
    Client c(locator);
    HttpRequestParams params;
    params.HeaderFields.push_back({string_t("X-Tag"), string_t("seven")});
    std::string content(100000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    auto* input = new MemoryStream(content);
    input->Seek(2, 0, nullptr);  // the request starts from the beginning anyway
    Answer post = Send(c.client.get(), u"http://127.0.0.1:8091/echo", http_request_type::kPost, params, input);
    input->Release();
    EXPECT_EQ(post.result, results::kOk) << locator.tracer.Dump();
    EXPECT_EQ(post.response.StatusCode, 200);
    EXPECT_EQ(post.response.DataContentType, string_t("application/octet-stream"));
    EXPECT_EQ(post.body, "POST seven " + content);
    box.StopPeer(echo);
  });
}

TEST(HttpClient, ReleasingTheClientCancelsWhatItStarted) {
  zun::testing::RunInNetworkSandbox({}, [](zun::testing::NetworkSandbox& box) {
    Nginx nginx(box);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ClientLocator locator;
    auto c = std::make_unique<Client>(locator);
    HttpRequestParams params;
    const std::uint32_t get = http_request_type::kGet;
    auto* callback = new RecordingCallback;
    InterfacePtr<IHttpRequestHandle> handle;
    ASSERT_EQ(c->client->CreateRequest(wstring_t(u"http://127.0.0.1:8090/slow/big.bin"), &params, &get,
                                       nullptr, nullptr, callback, handle.Out()),
              results::kOk);
    c.reset();  // the client, then the factory: the request ends as cancelled
    EXPECT_EQ(callback->Await(), ResultCode(0x80000051));
    EXPECT_EQ(handle->Wait(), results::kOk);
    InterfacePtr<IHttpRequestProgress> progress;
    ASSERT_EQ(handle->QueryInterface(IHttpRequestProgress::kIid, progress.OutVoid()), results::kOk);
    HttpProgressInfo info;
    EXPECT_EQ(progress->GetProgress(&info), ResultCode(1));
    EXPECT_LT(info.DownloadCurrentSize, 64u * 1024);
    progress.reset();
    handle.reset();
    callback->Release();
  });
}

// Answers each connection by its path: /garbage a line that is no status
// line, /nothing by closing, /huge 1200 header lines of 1 KiB, /fine a
// small answer.
constexpr char kOddServer[] = R"(
import socket, threading
def serve(c):
    request = b''
    while b'\r\n\r\n' not in request:
        chunk = c.recv(4096)
        if not chunk:
            break
        request += chunk
    path = request.split(b' ')[1] if b' ' in request else b''
    if path == b'/garbage':
        c.sendall(b'garbage here\r\n\r\n')
    elif path == b'/huge':
        c.sendall(b'HTTP/1.1 200 OK\r\n' + b''.join(b'X-Filler-%d: %s\r\n' % (i, b'f' * 1000) for i in range(1200)) + b'Content-Length: 0\r\n\r\n')
    elif path == b'/fine':
        c.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok')
    c.close()
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', 8092))
s.listen(16)
while True:
    c, _ = s.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)";

TEST(HttpClient, MalformedAnswersFailTheRequest) {
  zun::testing::RunInNetworkSandbox({}, [](zun::testing::NetworkSandbox& box) {
    std::ofstream(box.directory() + "/odd.py") << kOddServer;
    std::string why;
    auto odd = box.StartPeer({"/usr/bin/python3", box.directory() + "/odd.py"}, "127.0.0.1", 8092, why);
    ASSERT_NE(odd.pid, -1) << why;
    ClientLocator locator;
    Client c(locator);
    struct Case {
      const char16_t* url;
      std::uint32_t result;
    } cases[] = {
        {u"http://127.0.0.1:8092/garbage", 0x80000040},
        {u"http://127.0.0.1:8092/nothing", 0x80000040},
        {u"http://127.0.0.1:8092/huge", 0x80000040},  // over 1 MiB of header lines
        {u"http://127.0.0.1:8092/fine", 0},
    };
    for (const Case& k : cases) {
      const std::u16string_view url(k.url);
      SCOPED_TRACE(std::string(url.begin(), url.end()));
      EXPECT_EQ(static_cast<std::uint32_t>(Send(c.client.get(), k.url, http_request_type::kGet).result), k.result);
    }
    box.StopPeer(odd);
  });
}

}  // namespace
}  // namespace zun::http_client
