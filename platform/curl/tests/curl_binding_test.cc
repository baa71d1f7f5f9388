#include "platform/curl/curl_binding.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace zun::platform {
namespace {

TEST(CurlBinding, LoadsOnceAndServesTransfers) {
  ASSERT_EQ(LoadCurl(), 0u);
  EXPECT_EQ(LoadCurl(), 0u);
  CURL* easy = Curl().curl_easy_init();
  ASSERT_NE(easy, nullptr);
  EXPECT_EQ(Curl().curl_easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
  Curl().curl_easy_cleanup(easy);
  EXPECT_STREQ(Curl().curl_easy_strerror(CURLE_OK), "No error");
}

// One HTTP answer on 127.0.0.1 at a free port; keeps the request it read.
class OneShotServer {
 public:
  OneShotServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~OneShotServer() {
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);  // ends an accept no client reached
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  int port() const { return port_; }
  const std::string& request() const { return request_; }  // after the transfer

 private:
  void Serve() {
    const int peer = ::accept(listener_, nullptr, nullptr);
    if (peer < 0) return;
    char buffer[4096];
    while (request_.find("\r\n\r\n") == std::string::npos && request_.size() < 65536) {
      const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request_.append(buffer, static_cast<std::size_t>(n));
    }
    static constexpr char kAnswer[] =
        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    ::send(peer, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
    ::close(peer);
  }

  int listener_ = -1;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

std::size_t Append(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The multi interface drives a transfer to its end, with a header list the
// server receives.
TEST(CurlBinding, MultiInterfaceRunsATransferWithHeaders) {
  ASSERT_EQ(LoadCurl(), 0u);
  const CurlFunctionTable& curl = Curl();
  OneShotServer server;
  ASSERT_NE(server.port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/x";
  std::string body;
  CURL* easy = curl.curl_easy_init();
  CURLM* multi = curl.curl_multi_init();
  ASSERT_TRUE(easy && multi);
  curl_slist* headers = curl.curl_slist_append(nullptr, "X-Probe: 7");
  ASSERT_NE(headers, nullptr);
  curl.curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl.curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl.curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl.curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
  curl.curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl.curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 20000L);
  ASSERT_EQ(curl.curl_multi_add_handle(multi, easy), CURLM_OK);

  CURLcode done = CURLE_AGAIN;
  for (int round = 0; round < 100000 && done == CURLE_AGAIN; ++round) {
    int running = 0;
    ASSERT_EQ(curl.curl_multi_perform(multi, &running), CURLM_OK);
    int queued = 0;
    while (CURLMsg* message = curl.curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
        done = message->data.result;
    }
    if (done == CURLE_AGAIN && running > 0)
      ASSERT_EQ(curl.curl_multi_poll(multi, nullptr, 0, 1000, nullptr), CURLM_OK);
  }
  EXPECT_EQ(done, CURLE_OK);
  EXPECT_EQ(body, "ok");
  EXPECT_NE(server.request().find("\r\nX-Probe: 7\r\n"), std::string::npos) << server.request();
  EXPECT_EQ(curl.curl_multi_remove_handle(multi, easy), CURLM_OK);
  curl.curl_easy_cleanup(easy);
  curl.curl_slist_free_all(headers);
  EXPECT_STREQ(curl.curl_multi_strerror(CURLM_OK), "No error");

  // A wake-up posted before the wait ends it at once, handles or not.
  EXPECT_EQ(curl.curl_multi_wakeup(multi), CURLM_OK);
  int events = -1;
  EXPECT_EQ(curl.curl_multi_poll(multi, nullptr, 0, 60000, &events), CURLM_OK);
  EXPECT_EQ(curl.curl_multi_cleanup(multi), CURLM_OK);
}

}  // namespace
}  // namespace zun::platform
