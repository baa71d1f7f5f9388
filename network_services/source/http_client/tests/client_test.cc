// The client against nginx on 127.0.0.1 inside a network sandbox: methods,
// bodies, redirects, time-outs, connection reuse, asynchronous requests and
// bad input.
#include "network_services/source/http_client/client_impl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "network_services/source/http_client/http_client_factory.h"
#include "network_services/source/http_client/tests/peers_support.h"
#include "zun/rtl/live_objects.h"

namespace zun::http_client {
namespace {

using testing::ClientLocator;
using testing::MemoryStream;
using testing::RecordingCallback;

// A plain factory and one client of it.
struct Client {
  explicit Client(ClientLocator& locator) {
    HttpClientFactory* made = nullptr;
    EXPECT_EQ(CreateObject(&locator, &made), results::kOk) << locator.tracer.Dump();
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

}  // namespace
}  // namespace zun::http_client
