// Peers of the HTTP client's tests inside a network sandbox, and easy
// handles for the processor's tests.
#pragma once

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "network_services/source/http_client/transfer_processor.h"
#include "network_services/testing/network_sandbox/network_sandbox.h"
#include "zun/network/http_client.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/source/system/threads/thread_manager.h"

namespace zun::http_client::testing {

inline constexpr int kFilePort = 8080;    // python3's http.server over the sandbox's directory
inline constexpr int kSilentPort = 8081;  // accepts connections, never answers

// Both peers on 127.0.0.1; fails the test (pid -1) when one cannot start.
struct Peers {
  zun::testing::SandboxPeer files;
  zun::testing::SandboxPeer silent;
};
Peers StartPeers(zun::testing::NetworkSandbox& box);
void StopPeers(zun::testing::NetworkSandbox& box, Peers& peers);

// Keeps the result and the status of the one completion it gets.
class RecordedCompletion final : public HeapObject<RecordedCompletion, ITransferCompletion> {
 public:
  void OnTransferDone(result_t result, const HttpResponseParams& response) override {
    status = response.StatusCode;
    done.set_value(result);
  }
  std::uint64_t RequestNumber() const override { return 1; }
  // The result, or 0x80000040 (a test failure) after 40 s.
  result_t Await();

  std::promise<result_t> done;
  std::uint16_t status = 0;
};

// A GET of `url` without proxy that drops the body, bounded to 30 s.
CURL* DroppingEasy(const std::string& url);

// nginx on 127.0.0.1 with its configuration written at start, serving the
// sandbox's directory: plain HTTP on kNginxPort with DAV (PUT, DELETE),
// /status (stub_status), /slow/ at 1 KiB/s and the redirect chain
// /r<n> -> /r<n-1> -> ... -> /r0 -> /hello.txt; HTTPS (http2 offered) on
// kNginxTlsPort with a leaf for IP:127.0.0.1 and on kNginxOtherSanPort with
// one for IP:127.0.0.2, both signed by the test authority.
inline constexpr int kNginxPort = 8090;
inline constexpr int kNginxTlsPort = 8443;
inline constexpr int kNginxOtherSanPort = 8444;
zun::testing::SandboxPeer StartNginx(zun::testing::NetworkSandbox& box);
// The "accepts" count of nginx's stub_status (-1 when it cannot be read).
long AcceptedConnections(IHttpClient* client);

// The allocator, a tracer and a thread manager (threads and pools) that a
// client factory needs.
class ClientLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  ClientLocator();
  ~ClientLocator();
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override;

  zun::testing::TestAllocator allocator;
  zun::testing::TestTracer tracer;
  IServiceLocator* more = nullptr;  // asked for any other id; not held

 private:
  services::ThreadManager* manager_ = nullptr;
};

// A test tracer that also answers its settings, so that libcurl's verbose
// lines are taken.
class VerboseTracer final : public zun::testing::StackObject<ITracer>, public ITracerSettings {
 public:
  std::uint32_t AddRef() override { return 1; }
  std::uint32_t Release() override { return 1; }
  result_t QueryInterface(iid_t iid, void** out) override {
    if (iid == ITracerSettings::kIid) {
      *out = static_cast<ITracerSettings*>(this);
      return results::kOk;
    }
    return inner.QueryInterface(iid, out) == results::kOk ? (*out = static_cast<ITracer*>(this), results::kOk)
                                                            : results::kNoInterface;
  }
  result_t BeginRecord(std::uint32_t level, char** buffer, std::uint32_t size) override {
    return inner.BeginRecord(level, buffer, size);
  }
  result_t CommitRecord(char* buffer, std::uint32_t length) override {
    return inner.CommitRecord(buffer, length);
  }
  result_t SetChannel(ITraceChannel*) override { return results::kOk; }
  result_t GetChannel(ITraceChannel** out) override {
    *out = nullptr;
    return results::kOk;
  }
  result_t SetMaxLevel(std::uint32_t) override { return results::kOk; }
  result_t GetMaxLevel(std::uint32_t* out) override {
    *out = 1000;
    return results::kOk;
  }
  zun::testing::TestTracer inner;
};

// A ClientLocator whose tracer takes the verbose lines.
class VerboseLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  result_t GetInterface(iid_t iid, std::uint32_t reserved, void** out) override {
    if (iid == ITracer::kIid) return tracer.QueryInterface(iid, out);
    return base.GetInterface(iid, reserved, out);
  }
  ClientLocator base;
  VerboseTracer tracer;
};

// A stream over bytes in memory, safe to read from other threads.
class MemoryStream final : public HeapObject<MemoryStream, IIO> {
 public:
  explicit MemoryStream(std::string content = {}) : data_(std::move(content)) {}
  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override;
  result_t Write(const void* buffer, std::uint32_t count, std::uint32_t* done) noexcept override;
  result_t Seek(std::uint32_t origin, std::int64_t distance, std::uint64_t* position) noexcept override;
  result_t GetPosition(std::uint64_t* position) noexcept override;
  result_t GetSize(std::uint64_t* size) noexcept override;
  result_t SetSize(std::uint64_t size) noexcept override;
  result_t Flush() noexcept override { return results::kOk; }
  std::string data() const;

 private:
  friend class Object<MemoryStream, IIO>;
  ~MemoryStream() = default;
  mutable std::mutex lock_;
  std::string data_;
  std::size_t position_ = 0;
};

// Keeps how an asynchronous request ended.
class RecordingCallback final : public HeapObject<RecordingCallback, IHttpRequestCallback> {
 public:
  void OnRequestSucceeded(const HttpRequestInfo*, const HttpResponseParams* response, IIO*) override {
    status = response->StatusCode;
    slot = 3;
    done.set_value(results::kOk);
  }
  void OnRequestFailed(const HttpRequestInfo*, result_t result) override {
    slot = 4;
    done.set_value(result);
  }
  // The result, or 0x80000040 (a test failure) after 40 s.
  result_t Await();

  std::promise<result_t> done;
  std::atomic<int> slot{0};
  std::atomic<std::uint16_t> status{0};
};

// The TLS cases both layers are judged on: an openssl s_server with the
// loopback leaf on 8443, one for another address on 8444, TLS 1.1 alone on
// 8445 (the URLs take `path` after the port).
struct TlsCase {
  const char* name;
  std::u16string url;
  bool with_file;   // the request names the test CA as its certificates file
  bool env_anchor;  // SSL_CERT_FILE names the test CA
  std::uint32_t result;
};
std::vector<TlsCase> TlsCases(const std::u16string& path);

}  // namespace zun::http_client::testing
