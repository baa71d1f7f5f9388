// Test helper: certificates and keys made by the openssl tool in a temporary
// directory, once per test binary. Each identity is a key and a certificate
// signed by one of two unrelated authorities, in DER for the settings and in
// PEM for `openssl s_server`. The server leaves with a subjectAltName are for
// clients that check the address they connect to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


namespace zun::testing {

using Bytes = std::vector<std::uint8_t>;

struct Identity {
  Bytes certificate;     // DER
  Bytes key;             // DER, PKCS#8
  std::string cert_pem;  // paths
  std::string key_pem;
};

enum class KeyKind { kRsa2048, kEcP256 };

struct TestPki {
  Identity authority;        // self-signed, signs the two below
  Identity server;
  Identity client;
  Identity other_authority;  // signs nothing of ours
  Identity server_at_loopback;  // subjectAltName IP:127.0.0.1, signed by `authority`
  Identity server_elsewhere;    // subjectAltName IP:127.0.0.2, signed by `authority`
  std::string dir;
  bool ok = false;  // every file was made
};

// The shared set of `kind`; made at the first call, removed at exit. Without
// the tool its identities are empty (and `ok` false).
const TestPki& Pki(KeyKind kind = KeyKind::kRsa2048);

// Runs a shell command; true when it exits with 0.
bool Run(const std::string& command);

}  // namespace zun::testing
