// The HTTP client through the module: a plain client GETs a one-line answer
// that the road serves itself on 127.0.0.1, then, that port closed, fails to
// connect, and an asynchronous request there reaches its failure callback.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <poll.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "host/steps.h"
#include "zun/network/http_client.h"

namespace zunhost {
namespace {

// A listening socket on 127.0.0.1 at a port the system picks; -1 on failure.
int Listen(std::uint16_t* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

// Answers one request on `listener` with a one-line body, waiting at most 10 s.
void ServeOnce(int listener) {
  pollfd waiting{listener, POLLIN, 0};
  if (::poll(&waiting, 1, 10000) != 1) return;
  const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  std::string request;
  char buffer[1024];
  pollfd reading{fd, POLLIN, 0};
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 &&
         ::poll(&reading, 1, 10000) == 1) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  static constexpr char kAnswer[] =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 17\r\n"
      "Connection: close\r\n\r\nzunhost selftest\n";
  (void)!::write(fd, kAnswer, sizeof kAnswer - 1);
  ::close(fd);
}

class Callback final : public zun::IHttpRequestCallback {
 public:
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  zun::result_t QueryInterface(zun::iid_t iid, void** out) override {
    if (iid != 0) return *out = nullptr, zun::results::kNoInterface;
    *out = this;
    AddRef();
    return zun::results::kOk;
  }
  void OnRequestSucceeded(const zun::HttpRequestInfo*, const zun::HttpResponseParams*, zun::IIO*) override {
    done_.set_value(3);
  }
  void OnRequestFailed(const zun::HttpRequestInfo*, zun::result_t) override { done_.set_value(4); }
  // The slot that was called, or 0 after 10 s.
  int Slot() {
    auto future = done_.get_future();
    return future.wait_for(std::chrono::seconds(10)) == std::future_status::ready ? future.get() : 0;
  }

 private:
  std::atomic<std::uint32_t> refs_{0};
  std::promise<int> done_;
};

}  // namespace

void HttpClientRoad(const Module& module, zun::IServiceLocator* root, Steps& steps) {
  auto* factory = Create<zun::IHttpClientFactory>(module, root, steps, zun::class_ids::kHttpClientFactory,
                                                  "create the HTTP client factory (0x69dcd555)");
  if (!factory) return;
  zun::IHttpClient* client = nullptr;
  if (!steps.Check("create an HTTP client", factory->CreateClient(&client))) {
    factory->Release();
    return;
  }
  std::uint16_t port = 0;
  const int listener = Listen(&port);
  if (steps.Check("listen on 127.0.0.1", listener >= 0 ? zun::results::kOk : zun::results::kUnexpected)) {
    std::thread server(ServeOnce, listener);
    const zun::wstring_t url(Widen("http://127.0.0.1:" + std::to_string(port) + "/"));
    const zun::HttpRequestParams params;  // no time-outs: the 300 s stall limit bounds it
    const std::uint32_t get = zun::http_request_type::kGet;
    zun::HttpResponseParams response;
    zun::result_t r = client->SendRequest(url, &params, &get, nullptr, nullptr, &response);
    server.join();
    if (zun::Succeeded(r) && response.StatusCode != 200) r = zun::results::kUnexpected;
    if (steps.Check("GET the road's own one-line answer (status 200)", r))
      std::printf("       status %u from %s\n", unsigned{response.StatusCode}, response.ServerAddress.c_str());
    ::close(listener);
    steps.Check("GET once the port is closed", client->SendRequest(url, &params, &get, nullptr, nullptr, &response),
                zun::http_results::kConnectionFailed);
    Callback callback;
    zun::IHttpRequestHandle* handle = nullptr;
    if (steps.Check("start an asynchronous GET there",
                    client->CreateRequest(url, &params, &get, nullptr, nullptr, &callback, &handle))) {
      steps.Check("it reaches the failure callback (slot 4)",
                  callback.Slot() == 4 ? zun::results::kOk : zun::results::kUnexpected);
      handle->Release();
    }
  }
  client->Release();
  factory->Release();
}

}  // namespace zunhost
