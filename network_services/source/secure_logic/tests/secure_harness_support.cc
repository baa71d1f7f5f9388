/*
 * Creates servers and client sessions through a real factory and carries their bytes from one to
 * the other in memory, with no socket. A test calls Pair, then Handshake, then Transfer; the last
 * two empty one session's output and give it to the other. Failed creations mark the test and
 * leave a null pointer, so a caller has to look at the pointers before using them. The factory is
 * made over the harness's own services, and Errors reads the tracer of those services.
 */
#include "network_services/source/secure_logic/tests/secure_harness_support.h"

#include "network_services/source/secure_logic/secure_logic_factory.h"

namespace zun::network_services::secure_logic::testing {

// The settings hold ranges into `pki`, not copies, so `pki` must outlive them.
SecureServerSettings ServerSettings(const TestPki& pki) {
  SecureServerSettings settings;
  settings.certificateChain = {ByteRangeOf(pki.server.certificate)};
  settings.privateKey = ByteRangeOf(pki.server.key);
  return settings;
}

SecureClientSettings ClientSettings(const Identity& trusted) {
  SecureClientSettings settings;
  settings.trustedCertificates = {ByteRangeOf(trusted.certificate)};
  return settings;
}

SecureHarness::SecureHarness() {
  IObjectFactory* object_factory = nullptr;
  EXPECT_EQ(GetSecureLogicFactory(class_ids::kSecureLogicFactory, &object_factory), 0);
  if (object_factory) {
    EXPECT_EQ(object_factory->CreateInstance(&services, ISecureLogicFactory::kIid,
                                             factory.OutVoid()),
              0);
  }
}

// The factory was created over `services`, so it is released while that member still exists.
SecureHarness::~SecureHarness() { factory.reset(); }

result_t SecureHarness::CreateServer(const SecureServerSettings& settings,
                                     InterfacePtr<ISecureServer>* out) {
  ISecureServer* raw = nullptr;
  const result_t r = factory->CreateServer(SettingsReference(settings), &raw);
  // Whatever an earlier call left in `*out` is dropped even when this creation fails, so a stale
  // object is not taken for a new one.
  out->reset();
  if (raw) *out = InterfacePtr<ISecureServer>::Adopt(raw);
  return r;
}

result_t SecureHarness::CreateClient(const SecureClientSettings& settings,
                                     InterfacePtr<ISecureSession>* out) {
  ISecureSession* raw = nullptr;
  const result_t r = factory->CreateClientSession(SettingsReference(settings), &raw);
  out->reset();
  if (raw) *out = InterfacePtr<ISecureSession>::Adopt(raw);
  return r;
}

InterfacePtr<ISecureSession> SecureHarness::ServerSession(const SecureServerSettings& settings) {
  InterfacePtr<ISecureServer> server;
  EXPECT_EQ(CreateServer(settings, &server), 0);
  InterfacePtr<ISecureSession> session;
  // A null session is the answer when there is no server; the EXPECT above has already marked the
  // test.
  if (!server) return session;
  ISecureSession* raw = nullptr;
  EXPECT_EQ(server->CreateSession(&raw), 0);
  if (raw) session = InterfacePtr<ISecureSession>::Adopt(raw);
  return session;
}

SecureHarness::SessionPair SecureHarness::Pair(const SecureClientSettings& client,
                                               const SecureServerSettings& server) {
  SessionPair pair;
  EXPECT_EQ(CreateClient(client, &pair.client), 0);
  pair.server = ServerSession(server);
  return pair;
}

int SecureHarness::Errors() const {
  int errors = 0;
  for (const auto& line : services.tracer.lines()) errors += line.level == 300;
  return errors;
}

std::string TakeOutput(ISecureSession* session) {
  std::string out;
  char chunk[16384];
  for (;;) {
    // The range is rebuilt at full size on each round because the call moves `end` back to what it
    // wrote. 20000 waiting bytes need at least two rounds, and one more that comes back empty.
    ByteRange buffer{reinterpret_cast<std::uint8_t*>(chunk),
                     reinterpret_cast<std::uint8_t*>(chunk) + sizeof chunk};
    EXPECT_EQ(session->GetNetworkOutput(&buffer), 0);
    if (buffer.end == buffer.begin) return out;
    out.append(chunk, static_cast<std::size_t>(buffer.end - buffer.begin));
  }
}

bool Give(ISecureSession* session, const std::string& bytes) {
  return session->PutNetworkInput(ByteRangeOf(bytes)) == 0;
}

HandshakeOutcome Handshake(ISecureSession* client, ISecureSession* server) {
  HandshakeOutcome outcome;
  for (int round = 0; round < 20; ++round) {
    // Both outcomes start at 1, neither success nor failure, so each side is called at least once
    // and then again until it returns 0 or fails.
    if (outcome.client != 0 && !Failed(outcome.client)) outcome.client = client->Handshake();
    const std::string to_server = TakeOutput(client);
    if (!to_server.empty()) {
      EXPECT_TRUE(Give(server, to_server));
    }
    if (outcome.server != 0 && !Failed(outcome.server)) outcome.server = server->Handshake();
    const std::string to_client = TakeOutput(server);
    if (!to_client.empty()) {
      EXPECT_TRUE(Give(client, to_client));
    }
    const bool client_done = outcome.client == 0 || Failed(outcome.client);
    const bool server_done = outcome.server == 0 || Failed(outcome.server);
    // Both directions must be empty as well: a side that is done may just have sent a last flight
    // or an alert the other still has to get.
    if (client_done && server_done && to_server.empty() && to_client.empty()) break;
  }
  return outcome;
}

std::string ReadAvailable(ISecureSession* session, result_t* result) {
  std::string out;
  char chunk[16384];
  for (;;) {
    ByteRange buffer{reinterpret_cast<std::uint8_t*>(chunk),
                     reinterpret_cast<std::uint8_t*>(chunk) + sizeof chunk};
    *result = session->Read(&buffer);
    // The loop ends only on a nonzero result, so `*result` is never 0 here. Running out of data
    // normally shows as kNeedMoreInput, which Transfer turns into 0.
    if (*result != 0) return out;
    out.append(chunk, static_cast<std::size_t>(buffer.end - buffer.begin));
  }
}

std::string Transfer(ISecureSession* from, ISecureSession* to, const std::string& plaintext,
                     result_t* result) {
  *result = from->Write(ByteRangeOf(plaintext));
  if (*result != 0) return {};
  if (!Give(to, TakeOutput(from))) {
    *result = results::kUnexpected;
    return {};
  }
  std::string got = ReadAvailable(to, result);
  // Whatever the reader produced (TLS 1.3 tickets, alerts) goes back.
  const std::string back = TakeOutput(to);
  if (!back.empty()) Give(from, back);
  if (*result == secure_results::kNeedMoreInput) *result = 0;
  return got;
}

}  // namespace zun::network_services::secure_logic::testing
