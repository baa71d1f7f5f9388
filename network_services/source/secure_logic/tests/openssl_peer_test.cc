// Real peers on loopback. A client session against `openssl s_server`: the
// trusted list decides, Read waits for the verdict, and a server that offers
// only TLS 1.1 is refused. A verifying server against `openssl s_client`.
#include <gtest/gtest.h>

#include "network_services/source/secure_logic/tests/openssl_peer_support.h"
#include "network_services/source/secure_logic/tests/secure_harness_support.h"

namespace zun::network_services::secure_logic::testing {
namespace {

// A client session of ours trusting `trusted`, connected to s_server.
struct Client {
  // gtest's ASSERT macros return from the function and cannot be used in a constructor, so
  // failures are only recorded here. A test checks ready() before it goes on.
  Client(const Identity& trusted, int port) : connection(port) {
    EXPECT_EQ(harness.CreateClient(ClientSettings(trusted), &session), 0);
    EXPECT_TRUE(connection.connected());
  }
  bool ready() const { return session && connection.connected(); }
  result_t Handshake() {
    return connection.Drive(session.get(), [&] { return session->Handshake(); });
  }

  // Declared first and so destroyed last, after the session that it created.
  SecureHarness harness;
  InterfacePtr<ISecureSession> session;
  PeerConnection connection;
};

TEST(OpenSslPeer, TheRightTrustedListVerifiesAndLinesComeBackReversed) {
  const TestPki& pki = Pki();
  OpenSslServer server(pki.server.cert_pem, pki.server.key_pem);
  ASSERT_NE(server.port(), 0) << "openssl s_server did not start";
  Client client(pki.authority, server.port());
  ASSERT_TRUE(client.ready());
  ISecureSession* session = client.session.get();
  PeerConnection& connection = client.connection;
  ASSERT_EQ(client.Handshake(), 0);

  ASSERT_EQ(session->Write(ByteRangeOf(std::string("hello peer\n"))), 0);
  // Write only fills the session's output; the bytes reach the socket here.
  ASSERT_TRUE(connection.Flush(session));
  std::string got;
  // The reply may arrive in several pieces, so reading goes on until the newline. Each round makes
  // a new range, because Read moves `end` down to what it delivered.
  for (int round = 0; round < 50 && got.find('\n') == std::string::npos; ++round) {
    char buffer[256];
    ByteRange range{reinterpret_cast<std::uint8_t*>(buffer),
                    reinterpret_cast<std::uint8_t*>(buffer) + sizeof buffer};
    const result_t r = connection.Drive(session, [&] { return session->Read(&range); });
    ASSERT_EQ(r, 0);
    got.append(buffer, static_cast<std::size_t>(range.end - range.begin));
  }
  // -rev reverses the characters of a line and leaves the newline at its end.
  EXPECT_EQ(got, "reep olleh\n");
  EXPECT_EQ(client.harness.Errors(), 0);
}

TEST(OpenSslPeer, AnotherAuthorityFailsTheVerdictAndSoDoesReadBeforeIt) {
  const TestPki& pki = Pki();
  OpenSslServer server(pki.server.cert_pem, pki.server.key_pem);
  ASSERT_NE(server.port(), 0) << "openssl s_server did not start";
  {
    // The scopes matter: s_server serves one connection at a time, so the first client must be
    // gone before the second connects. This one asks Handshake for the verdict.
    Client client(pki.other_authority, server.port());
    ASSERT_TRUE(client.ready());
    EXPECT_EQ(client.Handshake(), secure_results::kPeerNotVerified);
  }
  {
    // This one never calls Handshake; its first call is Read, which has to drive the handshake and
    // answer the same verdict.
    Client client(pki.other_authority, server.port());
    ASSERT_TRUE(client.ready());
    ISecureSession* session = client.session.get();
    char buffer[64];
    ByteRange range{reinterpret_cast<std::uint8_t*>(buffer),
                    reinterpret_cast<std::uint8_t*>(buffer) + sizeof buffer};
    EXPECT_EQ(client.connection.Drive(session, [&] { return session->Read(&range); }),
              secure_results::kPeerNotVerified);
    // The range has not moved, so no plaintext was delivered.
    EXPECT_EQ(range.end, range.begin + sizeof buffer);
    EXPECT_EQ(session->Write(ByteRangeOf(std::string("x\n"))), secure_results::kPeerNotVerified);
  }
}

// The same peer at the lowest security level, limited to one version: TLS
// 1.1 is refused, TLS 1.2 is not.
TEST(OpenSslPeer, APeerLimitedToTls11IsRefused) {
  const TestPki& pki = Pki();
  // The TLS 1.2 run is the control: it has the same arguments but for the version, so the refusal
  // can only come from TLS 1.1.
  for (const auto& [version, expected] : {std::pair{"-tls1_1", secure_results::kTlsError},
                                          std::pair{"-tls1_2", results::kOk}}) {
    SCOPED_TRACE(version);
    OpenSslServer server(pki.server.cert_pem, pki.server.key_pem,
                         {version, "-cipher", "DEFAULT@SECLEVEL=0"});
    ASSERT_NE(server.port(), 0) << "openssl s_server did not start";
    Client client(pki.authority, server.port());
    ASSERT_TRUE(client.ready());
    EXPECT_EQ(client.Handshake(), expected);
  }
}

// Our server that verifies clients, against `openssl s_client`: a client
// certificate of the trusted authority is taken, one of another refused.
TEST(OpenSslPeer, OurVerifyingServerJudgesAnOpenSslClient) {
  const TestPki& pki = Pki();
  SecureServerSettings settings = ServerSettings(pki);
  settings.verifyPeer = true;
  settings.trustedCertificates = {ByteRangeOf(pki.authority.certificate)};
  // The second identity is the other authority's own certificate and key, used as a client's: a
  // complete identity that the server's trusted list does not cover.
  for (const auto& [identity, expected] : {std::pair{&pki.client, results::kOk},
                                           std::pair{&pki.other_authority, secure_results::kTlsError}}) {
    SCOPED_TRACE(identity->cert_pem);
    SecureHarness harness;
    InterfacePtr<ISecureSession> session = harness.ServerSession(settings);
    ASSERT_TRUE(session);
    // Listens before s_client starts. The kernel queues the connection, so it does not matter that
    // Accept comes later.
    Listener listener;
    ASSERT_NE(listener.port(), 0);
    // s_client judges our server in turn; -verify_return_error makes it give up on a bad chain
    // instead of carrying on.
    OpenSslClient client(listener.port(), {"-CAfile", pki.authority.cert_pem, "-verify_return_error",
                                           "-cert", identity->cert_pem, "-key", identity->key_pem});
    ASSERT_TRUE(client.started());
    // When nobody connects in time Accept answers -1, which Adopt takes as no socket, and the
    // check below stops the test.
    PeerConnection connection = PeerConnection::Adopt(listener.Accept());
    ASSERT_TRUE(connection.connected());
    EXPECT_EQ(connection.Drive(session.get(), [&] { return session->Handshake(); }), expected);
    // s_client ends by itself once its empty input is used up, so this collects everything it
    // printed.
    const std::string said = client.Finish();
    if (expected == results::kOk) {
      // This is the client's verdict on our server's certificate, so the good case is checked in
      // both directions. After a refusal the printed text is not examined.
      EXPECT_NE(said.find("Verify return code: 0 (ok)"), std::string::npos) << said;
    }
  }
}

}  // namespace
}  // namespace zun::network_services::secure_logic::testing
