// Test helper: a secure logic factory over the test services, settings built
// from the test PKI, and the pumping of bytes between two sessions or between
// a session and a byte transport.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "network_services/testing/test_pki/test_pki.h"
#include "zun/network/secure_logic.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::network_services::secure_logic::testing {

using zun::testing::Bytes;
using zun::testing::Identity;
using zun::testing::KeyKind;
using zun::testing::Pki;
using zun::testing::Run;
using zun::testing::TestPki;

// The settings of a server presenting `pki.server` (no client check).
SecureServerSettings ServerSettings(const TestPki& pki);
// The settings of a client trusting `trusted`.
SecureClientSettings ClientSettings(const Identity& trusted);

class SecureHarness {
 public:
  SecureHarness();
  ~SecureHarness();
  SecureHarness(const SecureHarness&) = delete;
  SecureHarness& operator=(const SecureHarness&) = delete;

  result_t CreateServer(const SecureServerSettings& settings, InterfacePtr<ISecureServer>* out);
  result_t CreateClient(const SecureClientSettings& settings, InterfacePtr<ISecureSession>* out);
  // A server and one of its sessions; fails the test when either fails.
  InterfacePtr<ISecureSession> ServerSession(const SecureServerSettings& settings);

  struct SessionPair {
    InterfacePtr<ISecureSession> client, server;
  };
  // A client session and a session of a new server; null where creation
  // failed (the test fails too).
  SessionPair Pair(const SecureClientSettings& client, const SecureServerSettings& server);

  // Lines traced at level 300.
  int Errors() const;

  zun::testing::TestLocator services;
  InterfacePtr<ISecureLogicFactory> factory;
};

// Everything the session has for its peer.
std::string TakeOutput(ISecureSession* session);
// Hands `bytes` to the session; false when it refuses them.
bool Give(ISecureSession* session, const std::string& bytes);

struct HandshakeOutcome {
  result_t client = 1;
  result_t server = 1;
};
// Runs both handshakes through memory until neither needs input any more
// (bounded).
HandshakeOutcome Handshake(ISecureSession* client, ISecureSession* server);

// Writes `plaintext` on `from` and reads it all on `to`; what `to` read, or
// the first failure's code in `*result`.
std::string Transfer(ISecureSession* from, ISecureSession* to, const std::string& plaintext,
                     result_t* result);

// Reads what the session has, without pumping.
std::string ReadAvailable(ISecureSession* session, result_t* result);

}  // namespace zun::network_services::secure_logic::testing
