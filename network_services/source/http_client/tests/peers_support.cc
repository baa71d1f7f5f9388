#include "network_services/source/http_client/tests/peers_support.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/curl/curl_binding.h"

namespace zun::http_client::testing {

namespace {
constexpr char kSilentServer[] =
    "import socket\n"
    "s = socket.socket()\n"
    "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
    "s.bind(('127.0.0.1', 8081))\n"
    "s.listen(16)\n"
    "held = []\n"
    "while True:\n"
    "    held.append(s.accept())\n";
}  // namespace

Peers StartPeers(zun::testing::NetworkSandbox& box) {
  std::ofstream(box.directory() + "/silent.py") << kSilentServer;
  Peers peers;
  std::string why;
  peers.files = box.StartPeer({"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                               "--directory", box.directory(), std::to_string(kFilePort)},
                              "127.0.0.1", kFilePort, why);
  EXPECT_NE(peers.files.pid, -1) << why;
  peers.silent = box.StartPeer({"/usr/bin/python3", box.directory() + "/silent.py"}, "127.0.0.1",
                               kSilentPort, why);
  EXPECT_NE(peers.silent.pid, -1) << why;
  return peers;
}

void StopPeers(zun::testing::NetworkSandbox& box, Peers& peers) {
  box.StopPeer(peers.files);
  box.StopPeer(peers.silent);
}

result_t RecordedCompletion::Await() {
  auto future = done.get_future();
  if (future.wait_for(std::chrono::seconds(40)) != std::future_status::ready) {
    ADD_FAILURE() << "no completion";
    return results::kUnexpected;
  }
  return future.get();
}

CURL* DroppingEasy(const std::string& url) {
  const auto& curl = platform::Curl();
  CURL* easy = curl.curl_easy_init();
  curl.curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl.curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl.curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 30000L);  // a bound, never reached
  curl.curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION,
                        +[](char*, std::size_t s, std::size_t n, void*) { return s * n; });
  return easy;
}

}  // namespace zun::http_client::testing
