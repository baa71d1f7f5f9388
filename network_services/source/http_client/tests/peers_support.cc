#include "network_services/source/http_client/tests/peers_support.h"

#include <gtest/gtest.h>

#include <fstream>

#include "network_services/testing/test_pki/test_pki.h"
#include "platform/curl/curl_binding.h"
#include "zun/system/threads.h"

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

zun::testing::SandboxPeer StartNginx(zun::testing::NetworkSandbox& box) {
  const auto& pki = zun::testing::Pki();
  EXPECT_TRUE(pki.ok);
  const std::string dir = box.directory();
  std::string redirects;
  for (int n = 1; n <= 6; ++n)
    redirects += "    location = /r" + std::to_string(n) + " { return 302 /r" + std::to_string(n - 1) + "; }\n";
  std::ofstream(dir + "/nginx.conf")
      << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
      << "pid " << dir << "/nginx.pid;\nerror_log " << dir << "/nginx-error.log info;\n"
      << "events { worker_connections 256; }\n"
      << "http {\n  access_log off;\n  default_type text/plain;\n"
      << "  client_body_temp_path " << dir << "/tmp-body;\n  proxy_temp_path " << dir << "/tmp-proxy;\n"
      << "  fastcgi_temp_path " << dir << "/tmp-fcgi;\n  uwsgi_temp_path " << dir << "/tmp-uwsgi;\n"
      << "  scgi_temp_path " << dir << "/tmp-scgi;\n  keepalive_requests 1000;\n"
      << "  server {\n    listen 127.0.0.1:" << kNginxPort << ";\n    root " << dir << "/www;\n"
      << "    client_max_body_size 16m;\n"
      << "    location / { dav_methods PUT DELETE; create_full_put_path on; }\n"
      << "    location = /status { stub_status; }\n"
      << "    location /slow/ { limit_rate 1k; }\n"
      << "    location = /r0 { return 302 /hello.txt; }\n"
      << redirects << "  }\n"
      << "  server {\n    listen 127.0.0.1:" << kNginxTlsPort << " ssl http2;\n    root " << dir << "/www;\n"
      << "    ssl_certificate " << pki.server_at_loopback.cert_pem << ";\n"
      << "    ssl_certificate_key " << pki.server_at_loopback.key_pem << ";\n  }\n"
      << "  server {\n    listen 127.0.0.1:" << kNginxOtherSanPort << " ssl;\n    root " << dir << "/www;\n"
      << "    ssl_certificate " << pki.server_elsewhere.cert_pem << ";\n"
      << "    ssl_certificate_key " << pki.server_elsewhere.key_pem << ";\n  }\n"
      << "}\n";
  std::string why;
  auto peer = box.StartPeer({"/usr/sbin/nginx", "-p", dir, "-c", dir + "/nginx.conf"}, "127.0.0.1",
                            kNginxPort, why);
  EXPECT_NE(peer.pid, -1) << why;
  return peer;
}

long AcceptedConnections(IHttpClient* client) {
  auto* body = new MemoryStream;
  HttpRequestParams params;
  HttpResponseParams response;
  const std::uint32_t get = http_request_type::kGet;
  const result_t r = client->SendRequest(wstring_t(u"http://127.0.0.1:8090/status"),
                                         &params, &get, nullptr, body, &response);
  const std::string text = body->data();
  body->Release();
  // "Active connections: 1 \nserver accepts handled requests\n 5 5 7 \n"
  const std::size_t line = text.find('\n', text.find("requests"));
  if (r != results::kOk || line == std::string::npos) return -1;
  return std::strtol(text.c_str() + line + 1, nullptr, 10);
}

ClientLocator::ClientLocator() {
  EXPECT_EQ(CreateObject(this, &manager_), results::kOk);
  const ThreadManagerSettings settings{32, 60000};
  EXPECT_EQ(manager_->Init(&settings), results::kOk);
}

ClientLocator::~ClientLocator() {
  manager_->Shutdown();
  manager_->Release();
}

result_t ClientLocator::GetInterface(iid_t iid, std::uint32_t reserved, void** out) {
  if (iid == IAllocator::kIid) return allocator.QueryInterface(iid, out);
  if (iid == ITracer::kIid) return tracer.QueryInterface(iid, out);
  if (iid == IThreadManager::kIid || iid == IThreadPoolFactory::kIid)
    return manager_->QueryInterface(iid, out);
  if (more) return more->GetInterface(iid, reserved, out);
  *out = nullptr;
  return results::kNoInterface;
}

result_t MemoryStream::Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept {
  std::lock_guard guard(lock_);
  const std::size_t left = position_ < data_.size() ? data_.size() - position_ : 0;
  const std::size_t n = std::min<std::size_t>(left, count);
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  if (done) *done = static_cast<std::uint32_t>(n);
  return results::kOk;
}

result_t MemoryStream::Write(const void* buffer, std::uint32_t count, std::uint32_t* done) noexcept {
  std::lock_guard guard(lock_);
  if (data_.size() < position_ + count) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  if (done) *done = count;
  return results::kOk;
}

result_t MemoryStream::Seek(std::uint32_t origin, std::int64_t distance, std::uint64_t* position) noexcept {
  std::lock_guard guard(lock_);
  const std::int64_t base = origin == 0   ? 0
                            : origin == 1 ? static_cast<std::int64_t>(position_)
                                          : static_cast<std::int64_t>(data_.size());
  if (base + distance < 0) return results::kInvalidArgument;
  position_ = static_cast<std::size_t>(base + distance);
  if (position) *position = position_;
  return results::kOk;
}

result_t MemoryStream::GetPosition(std::uint64_t* position) noexcept {
  std::lock_guard guard(lock_);
  *position = position_;
  return results::kOk;
}

result_t MemoryStream::GetSize(std::uint64_t* size) noexcept {
  std::lock_guard guard(lock_);
  *size = data_.size();
  return results::kOk;
}

result_t MemoryStream::SetSize(std::uint64_t size) noexcept {
  std::lock_guard guard(lock_);
  data_.resize(size);
  return results::kOk;
}

std::string MemoryStream::data() const {
  std::lock_guard guard(lock_);
  return data_;
}

result_t RecordingCallback::Await() {
  auto future = done.get_future();
  if (future.wait_for(std::chrono::seconds(40)) != std::future_status::ready) {
    ADD_FAILURE() << "no callback";
    return results::kUnexpected;
  }
  return future.get();
}

std::vector<TlsCase> TlsCases(const std::u16string& path) {
  return {
      {"the CA file", u"https://127.0.0.1:8443" + path, true, false, 0},
      {"no file", u"https://127.0.0.1:8443" + path, false, false, 0xa0010002},
      {"no file, SSL_CERT_FILE at the CA", u"https://127.0.0.1:8443" + path, false, true, 0},
      {"a leaf for another address", u"https://127.0.0.1:8444" + path, true, false, 0xa0010002},
      {"a TLS 1.1 server", u"https://127.0.0.1:8445/", true, false, 0xa0010008},
  };
}

}  // namespace zun::http_client::testing
