// Two of our sessions talking through memory: handshakes, records both ways,
// the close, client certificates and the cipher modes.
#include <gtest/gtest.h>

#include "platform/openssl/functions.h"
#include "network_services/source/secure_logic/tests/secure_harness_support.h"
#include "zun/rtl/internal_check.h"

namespace zun::network_services::secure_logic::testing {
namespace {

// Bytes that depend on their position, so a lost, repeated or reordered piece shows up in a
// comparison. i * 7 alone repeats every 256 bytes; i >> 9 adds one for each 512, so the blocks
// differ. With seed 'a' (97), text[0] is 97 and text[512] is 98, as 512 * 7 is a multiple of 256.
std::string Pattern(std::size_t size, char seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(seed + i * 7 + (i >> 9));
  return text;
}

// The parameter is the key kind handed to Pki(), so the same exchange runs once with each kind of
// key.
class MemorySession : public ::testing::TestWithParam<KeyKind> {};

TEST_P(MemorySession, HandshakesAndMoves64KiBEachWayThenCloses) {
  const TestPki& pki = Pki(GetParam());
  SecureHarness harness;
  auto [client, server] = harness.Pair(ClientSettings(pki.authority), ServerSettings(pki));
  ASSERT_TRUE(client && server);

  const HandshakeOutcome outcome = Handshake(client.get(), server.get());
  EXPECT_EQ(outcome.client, 0);
  EXPECT_EQ(outcome.server, 0);

  // A TLS record carries at most 16384 bytes of plaintext, so 65536 bytes take at least four
  // records each way.
  const std::string up = Pattern(64 * 1024, 'a'), down = Pattern(64 * 1024, 'z');
  // Starts at a value other than 0, so the check for 0 below shows that Transfer has set it.
  result_t r = 1;
  EXPECT_EQ(Transfer(client.get(), server.get(), up, &r), up);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Transfer(server.get(), client.get(), down, &r), down);
  EXPECT_EQ(r, 0);

  // Nothing waits: an empty output, and Read answers that it needs input.
  std::string nothing = TakeOutput(client.get());
  EXPECT_TRUE(nothing.empty());
  char byte = 'x';
  ByteRange one{reinterpret_cast<std::uint8_t*>(&byte), reinterpret_cast<std::uint8_t*>(&byte) + 1};
  EXPECT_EQ(client->Read(&one), secure_results::kNeedMoreInput);
  // A successful Read moves `end` down to what it delivered. One that needs input must leave both
  // the range and the buffer as they were.
  EXPECT_EQ(one.end - one.begin, 1);
  EXPECT_EQ(byte, 'x');

  // The close: this side first, then the peer's notification.
  EXPECT_EQ(client->Shutdown(), secure_results::kNeedMoreInput);
  // The client's Shutdown has queued its close notification, and this carries it across. The
  // server then answers 0 at its first Shutdown because the peer's notification is already in,
  // while the client needs a second call once the server's has arrived.
  ASSERT_TRUE(Give(server.get(), TakeOutput(client.get())));
  ByteRange buffer = one;
  EXPECT_EQ(server->Read(&buffer), secure_results::kClosedByPeer);
  EXPECT_EQ(server->Shutdown(), 0);
  ASSERT_TRUE(Give(client.get(), TakeOutput(server.get())));
  EXPECT_EQ(client->Shutdown(), 0);
  EXPECT_EQ(harness.Errors(), 0);
}

// The last argument names the instances, so a test ends in /Rsa2048 or /EcP256. Any kind but
// kRsa2048 gets "EcP256", and gtest wants unique names, so a third kind needs a branch of its own.
INSTANTIATE_TEST_SUITE_P(Keys, MemorySession, ::testing::Values(KeyKind::kRsa2048, KeyKind::kEcP256),
                         [](const auto& info) {
                           return info.param == KeyKind::kRsa2048 ? "Rsa2048" : "EcP256";
                         });

// Some other OpenSSL user of the thread leaves an error in its queue: the
// session's reads, writes and close after the handshake go on as before,
// and a read with nothing waiting still answers that it needs input, not
// that TLS failed.
TEST(MemorySessionErrors, AStaleOpenSslErrorIsNotTheSessions) {
  const TestPki& pki = Pki();
  SecureHarness harness;
  auto [client, server] = harness.Pair(ClientSettings(pki.authority), ServerSettings(pki));
  ASSERT_TRUE(client && server);
  const HandshakeOutcome outcome = Handshake(client.get(), server.get());
  ASSERT_EQ(outcome.client, 0);
  ASSERT_EQ(outcome.server, 0);
  // Queues an error on this thread and checks that it is there. SSL_get_error looks at that queue,
  // so a leftover entry can make a plain "want read" look like SSL_ERROR_SSL. The ASSERT leaves
  // only the lambda, not the test.
  const auto stale = [] {
    openssl::Crypto().ERR_put_error(ERR_LIB_USER, 0, 1, __FILE__, __LINE__);
    ASSERT_NE(openssl::Crypto().ERR_peek_error(), 0u);
  };

  result_t r = 1;
  // Queued again before each step, because a session call may have emptied the queue.
  stale();
  EXPECT_EQ(Transfer(client.get(), server.get(), "up", &r), "up");
  EXPECT_EQ(r, 0);
  stale();
  EXPECT_EQ(Transfer(server.get(), client.get(), "down", &r), "down");
  EXPECT_EQ(r, 0);

  char byte = 'x';
  ByteRange one{reinterpret_cast<std::uint8_t*>(&byte), reinterpret_cast<std::uint8_t*>(&byte) + 1};
  stale();
  EXPECT_EQ(server->Read(&one), secure_results::kNeedMoreInput);
  stale();
  EXPECT_EQ(client->Shutdown(), secure_results::kNeedMoreInput);
  ASSERT_TRUE(Give(server.get(), TakeOutput(client.get())));
  stale();
  EXPECT_EQ(server->Read(&one), secure_results::kClosedByPeer);
  // Removes what the test itself put in the queue, so that it does not reach later tests on this
  // thread.
  openssl::Crypto().ERR_clear_error();
  EXPECT_EQ(harness.Errors(), 0);
}

TEST(MemorySessionVerdict, AClientRefusesAServerOutsideItsTrustedList) {
  const TestPki& pki = Pki();
  SecureHarness harness;
  // The server's certificate verifies under pki.authority, but this client trusts only
  // other_authority.
  auto [client, server] = harness.Pair(ClientSettings(pki.other_authority), ServerSettings(pki));
  ASSERT_TRUE(client && server);
  const HandshakeOutcome outcome = Handshake(client.get(), server.get());
  // Only the client's answer is checked; how the server sees the handshake is left open.
  EXPECT_EQ(outcome.client, secure_results::kPeerNotVerified);
  // Neither plaintext goes out nor comes in after the verdict.
  const std::string text = "secret";
  EXPECT_EQ(client->Write(ByteRangeOf(text)), secure_results::kPeerNotVerified);
  // The empty output shows that the refused Write made no record at all.
  EXPECT_TRUE(TakeOutput(client.get()).empty());
  char buffer[16];
  ByteRange range{reinterpret_cast<std::uint8_t*>(buffer),
                  reinterpret_cast<std::uint8_t*>(buffer) + sizeof buffer};
  EXPECT_EQ(client->Read(&range), secure_results::kPeerNotVerified);
}

// A client's Read and Write drive the handshake and answer its verdict: the
// server's data never reaches a client that has not verified it.
TEST(MemorySessionVerdict, ReadBeforeTheVerdictAnswersIt) {
  const TestPki& pki = Pki();
  // The same exchange runs twice, and only the client's trusted list differs: the first must end
  // with the data, the second with the verdict.
  for (const Identity* trusted : {&pki.authority, &pki.other_authority}) {
    SecureHarness harness;
    auto [client, server] = harness.Pair(ClientSettings(*trusted), ServerSettings(pki));
    ASSERT_TRUE(client && server);
    char buffer[64];
    result_t read = secure_results::kNeedMoreInput;
    // The client never calls Handshake here; each Read takes it as far as the input allows. Any
    // answer but "needs input" ends the loop, and ten rounds bound a pair that never settles.
    for (int round = 0; round < 10 && read == secure_results::kNeedMoreInput; ++round) {
      ByteRange range{reinterpret_cast<std::uint8_t*>(buffer),
                      reinterpret_cast<std::uint8_t*>(buffer) + sizeof buffer};
      read = client->Read(&range);
      Give(server.get(), TakeOutput(client.get()));
      // The data is written in the same round in which the server's handshake succeeds, so it can
      // reach the client close behind the handshake bytes. Read has to settle the verdict before
      // it hands over any of it.
      if (server->Handshake() == 0) server->Write(ByteRangeOf(std::string("hello")));
      Give(client.get(), TakeOutput(server.get()));
      if (read == 0) {
        EXPECT_EQ(std::string(buffer, range.end - range.begin), "hello");
      }
    }
    EXPECT_EQ(read, trusted == &pki.authority ? 0 : secure_results::kPeerNotVerified);
  }
}

TEST(MemorySessionClientCertificate, AServerThatVerifiesTakesOnlyACompleteIdentity) {
  const TestPki& pki = Pki();
  SecureServerSettings server_settings = ServerSettings(pki);
  server_settings.verifyPeer = true;
  server_settings.trustedCertificates = {ByteRangeOf(pki.authority.certificate)};
  // Chain and key are separate settings, so each can be given without the other. With verifyPeer
  // the server insists on a client certificate, and half an identity counts as none.
  struct Case {
    const char* name;
    bool chain, key;
    bool server_accepts;
  };
  for (const Case& c : {Case{"chain and key", true, true, true}, Case{"chain alone", true, false, false},
                        Case{"key alone", false, true, false}}) {
    SCOPED_TRACE(c.name);
    SecureHarness harness;
    SecureClientSettings settings = ClientSettings(pki.authority);
    if (c.chain) settings.certificateChain = {ByteRangeOf(pki.client.certificate)};
    if (c.key) settings.privateKey = ByteRangeOf(pki.client.key);
    auto [client, server] = harness.Pair(settings, server_settings);
    ASSERT_TRUE(client && server);
    const HandshakeOutcome outcome = Handshake(client.get(), server.get());
    // The server's side is the one that tells. In TLS 1.3 a client can finish its handshake before
    // the server has judged its certificate, so a client's 0 would prove nothing here.
    EXPECT_EQ(outcome.server, c.server_accepts ? 0 : secure_results::kTlsError);
    // After a failed handshake the server session keeps refusing.
    if (!c.server_accepts) {
      EXPECT_EQ(server->Write(ByteRangeOf(std::string("x"))), secure_results::kTlsError);
    }
  }
}

TEST(MemorySessionClientCertificate, AVerifyingServerRefusesAClientOfAnotherAuthority) {
  const TestPki& pki = Pki();
  SecureServerSettings server_settings = ServerSettings(pki);
  server_settings.verifyPeer = true;
  // The client's identity is complete this time, with chain and key, so the authority alone
  // decides the refusal.
  server_settings.trustedCertificates = {ByteRangeOf(pki.other_authority.certificate)};
  SecureHarness harness;
  SecureClientSettings settings = ClientSettings(pki.authority);
  settings.certificateChain = {ByteRangeOf(pki.client.certificate)};
  settings.privateKey = ByteRangeOf(pki.client.key);
  auto [client, server] = harness.Pair(settings, server_settings);
  ASSERT_TRUE(client && server);
  EXPECT_EQ(Handshake(client.get(), server.get()).server, secure_results::kTlsError);
}

// Cipher mode 1 is the caller's explicit choice of records without
// encryption: the plaintext is visible on the wire.
TEST(MemorySessionCipherModes, NullShaWorksBetweenTwoOfOursAndEncryptsNothing) {
  const TestPki& pki = Pki();
  SecureHarness harness;
  SecureClientSettings client_settings = ClientSettings(pki.authority);
  // Both sides have to ask for this mode; the next test shows that one side alone cannot connect.
  client_settings.cipherMode = secure_cipher_modes::kNullSha;
  SecureServerSettings server_settings = ServerSettings(pki);
  server_settings.cipherMode = secure_cipher_modes::kNullSha;
  auto [client, server] = harness.Pair(client_settings, server_settings);
  ASSERT_TRUE(client && server);
  const HandshakeOutcome outcome = Handshake(client.get(), server.get());
  ASSERT_EQ(outcome.client, 0);
  ASSERT_EQ(outcome.server, 0);
  const std::string text = "in the clear, but authenticated";
  ASSERT_EQ(client->Write(ByteRangeOf(text)), 0);
  const std::string wire = TakeOutput(client.get());
  EXPECT_NE(wire.find(text), std::string::npos);
  ASSERT_TRUE(Give(server.get(), wire));
  result_t r = 1;
  EXPECT_EQ(ReadAvailable(server.get(), &r), text);

  // A tampered record fails its MAC.
  ASSERT_EQ(client->Write(ByteRangeOf(text)), 0);
  std::string tampered = TakeOutput(client.get());
  // Flips the lowest bit of the first plaintext byte, 'i' (0x69) to 'h' (0x68). The record's
  // header and length stay intact, so only the MAC can reveal the change.
  tampered[tampered.find(text)] ^= 1;
  ASSERT_TRUE(Give(server.get(), tampered));
  ReadAvailable(server.get(), &r);
  EXPECT_EQ(r, secure_results::kTlsError);
}

// A side limited to the null cipher shares no cipher with a side on the default list, so the
// handshake fails for both rather than falling back to either choice.
TEST(MemorySessionCipherModes, NullShaOnOneSideOnlyFails) {
  const TestPki& pki = Pki();
  SecureHarness harness;
  SecureClientSettings client_settings = ClientSettings(pki.authority);
  client_settings.cipherMode = secure_cipher_modes::kNullSha;
  auto [client, server] = harness.Pair(client_settings, ServerSettings(pki));
  ASSERT_TRUE(client && server);
  const HandshakeOutcome outcome = Handshake(client.get(), server.get());
  EXPECT_EQ(outcome.server, secure_results::kTlsError);
  EXPECT_EQ(outcome.client, secure_results::kTlsError);
}

// At namespace scope so that the hook's lambda needs no capture. It is not reset, so it counts
// over the whole process.
int g_checks = 0;

TEST(MemorySessionCipherModes, AnUnknownModeIsReportedOncePerRoleAndKeepsTheDefault) {
  const TestPki& pki = Pki();
  const auto previous = platform::SetInternalCheckHook([](const char*, int) { ++g_checks; });
  SecureHarness harness;
  SecureServerSettings server_settings = ServerSettings(pki);
  server_settings.cipherMode = 2;
  SecureClientSettings client_settings = ClientSettings(pki.authority);
  client_settings.cipherMode = 2;
  // Two pairs are made from the same settings, each with a client and a server side, yet the count
  // must end at 2: one report for each role, not for each session. The handshakes succeed because
  // both sides keep the default ciphers.
  for (int i = 0; i < 2; ++i) {
    auto [client, server] = harness.Pair(client_settings, server_settings);
    ASSERT_TRUE(client && server);
    const HandshakeOutcome outcome = Handshake(client.get(), server.get());
    EXPECT_EQ(outcome.client, 0);
    EXPECT_EQ(outcome.server, 0);
  }
  // The previous hook goes back before the final check, so later tests do not count into g_checks.
  platform::SetInternalCheckHook(previous);
  EXPECT_EQ(g_checks, 2);
}

TEST(MemorySessionLifetime, ASessionOutlivesItsServerAndItsFactory) {
  const TestPki& pki = Pki();
  InterfacePtr<ISecureSession> client, server_session;
  auto harness = std::make_unique<SecureHarness>();
  {
    ASSERT_EQ(harness->CreateClient(ClientSettings(pki.authority), &client), 0);
    server_session = harness->ServerSession(ServerSettings(pki));  // the server is gone again
    ASSERT_TRUE(server_session);
    // From here on the sessions have neither server nor factory behind them and must live on the
    // references they hold themselves.
    harness->factory.reset();
  }
  const HandshakeOutcome outcome = Handshake(client.get(), server_session.get());
  EXPECT_EQ(outcome.client, 0);
  EXPECT_EQ(outcome.server, 0);
  result_t r = 1;
  EXPECT_EQ(Transfer(server_session.get(), client.get(), "after", &r), "after");
  // A session holds the service locator, so both go before the count is read. They were declared
  // ahead of the harness and would otherwise be destroyed after it.
  client.reset();
  server_session.reset();
  EXPECT_EQ(harness->services.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::network_services::secure_logic::testing
