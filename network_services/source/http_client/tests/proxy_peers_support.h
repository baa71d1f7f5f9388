// Peers of the proxy tests inside a network sandbox (nginx, tinyproxy,
// squid, scripted python3 servers), and one transfer through the easy set-up
// and a transfer processor of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "network_services/source/http_client/easy_setup.h"
#include "network_services/testing/network_sandbox/network_sandbox.h"
#include "network_services/testing/test_pki/test_pki.h"
#include "zun/network/http_records.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/rtl/trace.h"

namespace zun::http_client::testing {

inline constexpr int kNginxHttpPort = 8080;
inline constexpr int kNginxHttpsPort = 8443;
inline constexpr int kTinyproxyPort = 3128;
inline constexpr int kSquidPort = 3129;
inline constexpr char kProxyUser[] = "proxyuser";
inline constexpr char kProxyPassword[] = "Pr0xy-s3cret";
// The body nginx serves at "/" on both ports.
inline constexpr char kNginxBody[] = "served by nginx\n";

// nginx in the foreground (one process) on 127.0.0.1: http on 8080, https
// on 8443 with `leaf`. Fails the calling test when it cannot start.
zun::testing::SandboxPeer StartNginx(zun::testing::NetworkSandbox& box,
                                     const zun::testing::Identity& leaf);
// tinyproxy on 3128 with BasicAuth kProxyUser/kProxyPassword, CONNECT to
// 8443 only.
zun::testing::SandboxPeer StartTinyproxy(zun::testing::NetworkSandbox& box);
// squid on 3129 requiring authentication: NTLM (ntlm_fake_auth, any
// credentials) and Basic (basic_ncsa_auth, kProxyUser/kProxyPassword).
zun::testing::SandboxPeer StartSquid(zun::testing::NetworkSandbox& box);
// /usr/bin/python3 running `script` (written to the sandbox as `name`),
// ready once it listens on `port`.
zun::testing::SandboxPeer StartScript(zun::testing::NetworkSandbox& box, const std::string& name,
                                      const std::string& script, int port);

// A growable stream over a string.
class MemoryStream final : public HeapObject<MemoryStream, IIO> {
 public:
  explicit MemoryStream(std::string data = {}) : data_(std::move(data)) {}
  result_t Read(void* buffer, std::uint32_t count, std::uint32_t* done) override;
  result_t Write(const void* buffer, std::uint32_t count, std::uint32_t* done) override;
  result_t Seek(std::uint32_t origin, std::int64_t distance, std::uint64_t* position) override;
  result_t GetPosition(std::uint64_t* position) override;
  result_t GetSize(std::uint64_t* size) override;
  result_t SetSize(std::uint64_t size) override;
  result_t Flush() override { return results::kOk; }
  const std::string& data() const { return data_; }

 private:
  std::string data_;
  std::size_t position_ = 0;
};

// Keeps its lines in `lines` and tells its level through ITracerSettings,
// which is how a request decides to take libcurl's verbose lines.
class SettingsTracer final : public ITracer, public ITracerSettings {
 public:
  explicit SettingsTracer(std::uint32_t level) { lines.set_max_level(level), level_ = level; }
  std::uint32_t AddRef() override { return 1; }
  std::uint32_t Release() override { return 1; }
  result_t QueryInterface(iid_t iid, void** out) override;
  result_t BeginRecord(std::uint32_t level, char** buffer, std::uint32_t size) override {
    return lines.BeginRecord(level, buffer, size);
  }
  result_t CommitRecord(char* buffer, std::uint32_t length) override {
    return lines.CommitRecord(buffer, length);
  }
  result_t SetChannel(ITraceChannel*) override { return results::kNotSupported; }
  result_t GetChannel(ITraceChannel**) override { return results::kNotSupported; }
  result_t SetMaxLevel(std::uint32_t level) override { return level_ = level, results::kOk; }
  result_t GetMaxLevel(std::uint32_t* out) override { return *out = level_, results::kOk; }

  zun::testing::TestTracer lines;

 private:
  std::uint32_t level_;
};

struct Outcome {
  result_t result = results::kUnexpected;
  std::uint16_t status = 0;
  std::vector<HttpHeaderItem> headers;
};

// One transfer of `url` through `proxy` (an empty host: none), with its
// verbose lines to `tracer` when it is set.
Outcome Transfer(const std::u16string& url, const ProxyRecord& proxy,
                 const HttpRequestParams& params = {}, std::uint32_t type = 0,
                 IIO* input = nullptr, IIO* output = nullptr, ITracer* tracer = nullptr);

}  // namespace zun::http_client::testing
