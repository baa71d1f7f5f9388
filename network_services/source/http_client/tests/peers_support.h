// Peers of the HTTP client's tests inside a network sandbox, and easy
// handles for the processor's tests.
#pragma once

#include <curl/curl.h>

#include <string>

#include "network_services/testing/network_sandbox/network_sandbox.h"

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

// A GET of `url` without proxy that drops the body, bounded to 30 s.
CURL* DroppingEasy(const std::string& url);

}  // namespace zun::http_client::testing
