// Handles built from request parameters, run by a transfer processor against
// peers inside a network sandbox: TLS is verified with and without a
// certificates file, redirects stay on http and https, and bad parameters
// are refused before any connection.
#include "network_services/source/http_client/easy_setup.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <future>
#include <thread>

#include "network_services/source/http_client/tests/peers_support.h"
#include "network_services/source/http_client/transfer_processor.h"
#include "network_services/testing/test_pki/test_pki.h"
#include "platform/curl/curl_binding.h"
#include "zun/network/http_client.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::http_client {
namespace {

// Runs one transfer on a processor of its own.
result_t Transfer(const std::u16string& url, const HttpRequestParams& params,
                  std::uint16_t* status = nullptr) {
  // The inputs hold pointers only, so target, params and headers are locals or arguments that
  // outlive the transfer.
  EasyInputs in;
  const wstring_t target(url);
  in.url = &target;
  in.params = &params;
  ResponseHeaders headers;
  in.headers = &headers;
  EasyHandle easy;
  // Returning here is possible because no thread runs yet; a std::thread destroyed while joinable
  // would terminate the process. The caller's status stays untouched on this path.
  if (const result_t r = SetUpEasy(in, easy); Failed(r)) return r;
  TransferProcessor processor(nullptr, nullptr);
  std::thread loop([&] { processor.Run(); });
  auto* outcome = new testing::RecordedCompletion;
  result_t result = processor.AddRequest(outcome, easy.get());
  // Waits only if the processor accepted the request; otherwise the result of AddRequest is what
  // the caller gets.
  if (!Failed(result)) result = outcome->Await();
  if (status) *status = outcome->status;
  // Run occupies the loop thread, so Stop comes before join. The completion is released, and the
  // easy handle destroyed, only after the join, when that thread can no longer use them.
  processor.Stop();
  loop.join();
  outcome->Release();
  return result;
}

zun::testing::SandboxPeer StartTls(zun::testing::NetworkSandbox& box, const zun::testing::Identity& id,
                                   int port, const char* version) {
  std::string why;
  auto peer = box.StartPeer({"/usr/bin/openssl", "s_server", "-quiet", "-www", "-accept",
                             "127.0.0.1:" + std::to_string(port), "-cert", id.cert_pem, "-key",
                             id.key_pem, version},
                            "127.0.0.1", static_cast<std::uint16_t>(port), why);
  // An ASSERT cannot be used in a function that returns a value, so a failed start is recorded
  // here and the caller checks HasFailure before it goes on.
  EXPECT_NE(peer.pid, -1) << why;
  return peer;
}

TEST(EasySetup, TlsIsAlwaysVerified) {
  const zun::testing::TestPki& pki = zun::testing::Pki();
  ASSERT_TRUE(pki.ok);
  zun::testing::RunInNetworkSandbox({}, [&](zun::testing::NetworkSandbox& box) {
    ASSERT_EQ(platform::LoadCurl(), 0u);
    // The servers differ from the first in one point each: port 8444 presents another certificate,
    // port 8445 has the same certificate but speaks TLS 1.1 only.
    auto good = StartTls(box, pki.server_at_loopback, 8443, "-tls1_2");
    auto wrong_name = StartTls(box, pki.server_elsewhere, 8444, "-tls1_2");
    auto old = StartTls(box, pki.server_at_loopback, 8445, "-tls1_1");
    ASSERT_FALSE(::testing::Test::HasFailure());
    // Widens the path byte by byte, which is right for ASCII paths only.
    const wstring_t ca_file(std::u16string(pki.authority.cert_pem.begin(), pki.authority.cert_pem.end()));
    for (const testing::TlsCase& c : testing::TlsCases(u"/")) {
      SCOPED_TRACE(c.name);
      // The variable is set or removed for every case, so neither the previous case nor the
      // caller's environment decides the outcome. Transfer has joined its thread by the time the
      // environment changes again.
      if (c.env_anchor)
        ::setenv("SSL_CERT_FILE", pki.authority.cert_pem.c_str(), 1);
      else
        ::unsetenv("SSL_CERT_FILE");
      HttpRequestParams params;
      if (c.with_file) params.SslCerificatesFile = ca_file;
      std::uint16_t status = 0;
      EXPECT_EQ(static_cast<std::uint32_t>(Transfer(c.url, params, &status)), c.result);
      if (c.result == 0) EXPECT_EQ(status, 200);
    }
    ::unsetenv("SSL_CERT_FILE");
    for (auto* peer : {&good, &wrong_name, &old}) box.StopPeer(*peer);
  });
}

TEST(EasySetup, RedirectsStayOnHttpAndStallsEnd) {
  zun::testing::RunInNetworkSandbox({}, [&](zun::testing::NetworkSandbox& box) {
    ASSERT_EQ(platform::LoadCurl(), 0u);
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before python reads it. It answers each GET with an empty 302 that points to a file URL.
    std::ofstream(box.directory() + "/redirect.py")
        << "import http.server\n"
           "class H(http.server.BaseHTTPRequestHandler):\n"
           "    def do_GET(self):\n"
           "        self.send_response(302)\n"
           "        self.send_header('Location', 'file:///etc/hostname')\n"
           "        self.send_header('Content-Length', '0')\n"
           "        self.end_headers()\n"
           "http.server.HTTPServer(('127.0.0.1', 8082), H).serve_forever()\n";
    std::string why;
    auto redirect = box.StartPeer({"/usr/bin/python3", box.directory() + "/redirect.py"},
                                  "127.0.0.1", 8082, why);
    ASSERT_NE(redirect.pid, -1) << why;
    auto peers = testing::StartPeers(box);
    ASSERT_FALSE(::testing::Test::HasFailure());

    HttpRequestParams params;
    // libcurl refuses to follow to file://: CURLE_UNSUPPORTED_PROTOCOL.
    EXPECT_EQ(Transfer(u"http://127.0.0.1:8082/", params), ResultCode(0x80000040));
    // With no redirects allowed the 302 itself is the answer: the transfer succeeds and the
    // Location is never followed, so the file URL causes no error.
    params.MaximumRedirectsCount = 0;
    std::uint16_t status = 0;
    EXPECT_EQ(Transfer(u"http://127.0.0.1:8082/", params, &status), results::kOk);
    EXPECT_EQ(status, 302);
    EXPECT_EQ(Transfer(u"file:///etc/hostname", params), ResultCode(0x80000040));

    // A peer that never answers: the sum of the time-outs ends it.
    HttpRequestParams slow;
    // The limit is 200 + 300 = 500 ms for the whole transfer.
    slow.ConnectionTimeOut = 200;
    slow.RequestTimeOut = 300;
    EXPECT_EQ(Transfer(u"http://127.0.0.1:8081/", slow), ResultCode(0x80000221));
    box.StopPeer(redirect);
    testing::StopPeers(box, peers);
  });
}

TEST(EasySetup, BadParametersAreRefusedBeforeSending) {
  ASSERT_EQ(platform::LoadCurl(), 0u);
  const wstring_t url(u"http://127.0.0.1:1/");
  struct Case {
    const char* name;
    const char* value;
  } bad_headers[] = {{"", "x"},      {"A:B", "x"},           {"A\r", "x"},
                     {"A", "x\r\nInjected: 1"}, {"A", "x\n"}};
  // A name must not be empty or hold a colon or a line break, and a value must not hold a line
  // break: "x\r\nInjected: 1" would otherwise reach the peer as a second header. A refusal also
  // leaves the handle null.
  for (const Case& c : bad_headers) {
    SCOPED_TRACE(c.name);
    HttpRequestParams params;
    params.HeaderFields.push_back({string_t(c.name), string_t(c.value)});
    EasyInputs in;
    in.url = &url;
    in.params = &params;
    EasyHandle easy;
    EXPECT_EQ(SetUpEasy(in, easy), results::kInvalidArgument);
    EXPECT_EQ(easy.get(), nullptr);
  }
  HttpRequestParams params;
  // The explicit length 3 keeps the zero byte and the y behind it; the table's plain char pointers
  // would end the value at "x".
  params.HeaderFields.push_back({string_t("A"), string_t(std::string_view("x\0y", 3))});
  EasyInputs in;
  in.url = &url;
  in.params = &params;
  EasyHandle nul;
  EXPECT_EQ(SetUpEasy(in, nul), results::kInvalidArgument);
  // Replaces the bad header, so the refusals below come from the request type alone. The colon in
  // this value is allowed, as the last call shows.
  params.HeaderFields = {{string_t("X-Fine"), string_t("a: b")}};
  for (std::uint32_t type : {5u, 0xffffffffu}) {
    in.type = type;
    EasyHandle easy;
    EXPECT_EQ(SetUpEasy(in, easy), results::kInvalidArgument) << type;
  }
  in.type = http_request_type::kPost;  // without an input stream
  EasyHandle post;
  EXPECT_EQ(SetUpEasy(in, post), results::kInvalidArgument);
  // Only the type changes from the refused POST, and the same URL and header are now accepted, so
  // it was the missing input stream that caused that refusal.
  in.type = http_request_type::kGet;
  EasyHandle fine;
  EXPECT_EQ(SetUpEasy(in, fine), results::kOk);
  EXPECT_NE(fine.get(), nullptr);
  // A URL libcurl cannot parse fails before any connection.
  EXPECT_EQ(Transfer(u"http://[::1/", HttpRequestParams{}), ResultCode(0xa0010003));
}

}  // namespace
}  // namespace zun::http_client
