// Peers of the HTTP client's tests inside a network sandbox, and easy
// handles for the processor's tests.
#pragma once

#include <curl/curl.h>

#include <future>
#include <string>

#include "network_services/source/http_client/transfer_processor.h"
#include "network_services/testing/network_sandbox/network_sandbox.h"
#include "zun/rtl/object.h"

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

}  // namespace zun::http_client::testing
