// TLS through memory beside the same exchange written directly on OpenSSL's
// API, in one run: full handshakes (a new client session with its own
// context and trusted list, a new server-side session from one server) with
// RSA-2048 and ECDSA P-256 certificates, and 64 MiB of application records
// from client to server in 16 KiB writes. Certificates are made by the
// openssl tool at start.
#include <benchmark/benchmark.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "network_services/source/secure_logic/secure_logic_factory.h"
#include "network_services/testing/test_pki/test_pki.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/testing/test_services.h"

namespace {

using namespace zun;
using namespace zun::network_services::secure_logic;
using testing_pki = zun::testing::KeyKind;
using zun::testing::Pki;
using zun::testing::TestPki;

// 16 KiB is the largest plaintext a single TLS record may carry, so one write can fit in one
// record.
constexpr std::size_t kChunk = 16 * 1024;
// Must remain a multiple of kChunk for the byte count to be exact: 67,108,864 / 16,384 gives 4096
// writes per iteration.
constexpr std::size_t kRecordsTotal = 64u << 20;

// Argument 0 selects RSA-2048 and any other value P-256. Both implementations take their
// certificates from here, so equal arguments mean equal key kinds.
const TestPki& PkiOf(const benchmark::State& state) {
  return Pki(state.range(0) == 0 ? testing_pki::kRsa2048 : testing_pki::kEcP256);
}

// ---- ours, through the factory ----

struct Ours {
  Ours() {
    IObjectFactory* object_factory = nullptr;
    GetSecureLogicFactory(class_ids::kSecureLogicFactory, &object_factory);
    object_factory->CreateInstance(&services, ISecureLogicFactory::kIid, factory.OutVoid());
  }
  // Declared before the factory and so destroyed after it, which keeps the services alive for as
  // long as the factory is held.
  zun::testing::TestLocator services;
  InterfacePtr<ISecureLogicFactory> factory;
};

// Scratch space shared by Pump and PeerPump. Its content matters only between one read and the
// write that follows, and larger output simply takes more turns of the loop.
std::uint8_t g_buffer[64 * 1024];

// Moves what `from` has for its peer into `to`.
void Pump(ISecureSession* from, ISecureSession* to) {
  for (;;) {
    // The range goes in as the free space and comes back as the part that was filled. It is
    // therefore rebuilt on each turn, and an empty result means that the sender has nothing more
    // to pass on.
    ByteRange range{g_buffer, g_buffer + sizeof g_buffer};
    from->GetNetworkOutput(&range);
    if (range.end == range.begin) return;
    to->PutNetworkInput({range.begin, range.end});
  }
}

// Drives both ends on one thread, the client first. Zero means finished, and a nonzero code that
// is not a failure means another round is needed. A finished side is not called again, but its
// output is still pumped, so its last message reaches the peer. Ten rounds bound an exchange that
// makes no progress.
bool HandshakeOurs(ISecureSession* client, ISecureSession* server) {
  result_t c = secure_results::kNeedMoreInput, s = c;
  for (int round = 0; round < 10 && (c != 0 || s != 0); ++round) {
    if (c != 0) c = client->Handshake();
    Pump(client, server);
    if (s != 0) s = server->Handshake();
    Pump(server, client);
    // Tested after both pumps, so a failing side's pending output has already been moved when the
    // function gives up.
    if (Failed(c) || Failed(s)) return false;
  }
  return c == 0 && s == 0;
}

struct OurPair {
  InterfacePtr<ISecureSession> client, server;
};

// Builds a client that is given the test authority as its trusted list, and a session from the
// existing server. Each raw pointer is adopted at once, so the pair owns both sessions and
// releases them when it goes out of scope.
OurPair MakeOurPair(Ours& ours, ISecureServer* server, const TestPki& pki) {
  SecureClientSettings settings;
  settings.trustedCertificates = {ByteRangeOf(pki.authority.certificate)};
  OurPair pair;
  ISecureSession* raw = nullptr;
  ours.factory->CreateClientSession(SettingsReference(settings), &raw);
  pair.client = InterfacePtr<ISecureSession>::Adopt(raw);
  // Cleared because the client session now belongs to the pair, and the old pointer must not be
  // adopted a second time if the next call leaves it untouched.
  raw = nullptr;
  server->CreateSession(&raw);
  pair.server = InterfacePtr<ISecureSession>::Adopt(raw);
  return pair;
}

// The chain holds just the server certificate. The client gets its issuer through the trusted list
// in MakeOurPair, so both must come from the same TestPki.
InterfacePtr<ISecureServer> MakeOurServer(Ours& ours, const TestPki& pki) {
  SecureServerSettings settings;
  settings.certificateChain = {ByteRangeOf(pki.server.certificate)};
  settings.privateKey = ByteRangeOf(pki.server.key);
  ISecureServer* raw = nullptr;
  ours.factory->CreateServer(SettingsReference(settings), &raw);
  return InterfacePtr<ISecureServer>::Adopt(raw);
}

void BM_Handshake_Zun(benchmark::State& state) {
  const TestPki& pki = PkiOf(state);
  Ours ours;
  InterfacePtr<ISecureServer> server = MakeOurServer(ours, pki);
  for (auto _ : state) {
    // Creating and destroying the sessions is part of the timed work. The server was made before
    // the loop, so its setup is not.
    OurPair pair = MakeOurPair(ours, server.get(), pki);
    if (!HandshakeOurs(pair.client.get(), pair.server.get())) state.SkipWithError("handshake");
  }
  // kIsRate divides the count by the elapsed time, giving handshakes per second: 500 iterations in
  // 0.25 s are shown as 2000.
  state.counters["handshakes"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Handshake_Zun)->Arg(0)->Arg(1)->ArgName("ec")->Unit(benchmark::kMicrosecond);

void BM_Records64MiB_Zun(benchmark::State& state) {
  const TestPki& pki = PkiOf(state);
  Ours ours;
  InterfacePtr<ISecureServer> server = MakeOurServer(ours, pki);
  // One pair serves the whole run, so the handshake stays outside the timing and the loop measures
  // record traffic alone.
  OurPair pair = MakeOurPair(ours, server.get(), pki);
  if (!HandshakeOurs(pair.client.get(), pair.server.get())) state.SkipWithError("handshake");
  const std::vector<std::uint8_t> chunk(kChunk, 0x5a);
  std::vector<std::uint8_t> plain(kChunk);
  for (auto _ : state) {
    for (std::size_t sent = 0; sent < kRecordsTotal; sent += kChunk) {
      // Each chunk is written, carried over and read back before the next one, so no more than one
      // chunk's records are waiting in memory at a time.
      pair.client->Write({chunk.data(), chunk.data() + chunk.size()});
      Pump(pair.client.get(), pair.server.get());
      // A read may return less than a full chunk, so reading goes on until 16 KiB have arrived.
      // Each turn offers the whole buffer again and overwrites the earlier bytes, since only their
      // number is used.
      for (std::size_t got = 0; got < kChunk;) {
        ByteRange range{plain.data(), plain.data() + plain.size()};
        if (pair.server->Read(&range) != 0) {
          state.SkipWithError("read");
          return;
        }
        got += static_cast<std::size_t>(range.end - range.begin);
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordsTotal));
}
// Only the P-256 certificate is run here: the certificate key authenticates the handshake, while
// records are protected with symmetric keys.
BENCHMARK(BM_Records64MiB_Zun)->Arg(1)->ArgName("ec")->Unit(benchmark::kMillisecond);

// ---- the peer: the same exchange on OpenSSL's API ----

X509* Certificate(const std::vector<std::uint8_t>& der) {
  // d2i_X509 moves the pointer it is given past the parsed bytes, so it gets a local copy. The
  // caller owns the returned certificate and must free it.
  const unsigned char* p = der.data();
  return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

SSL_CTX* PeerServerContext(const TestPki& pki) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  X509* certificate = Certificate(pki.server.certificate);
  const unsigned char* p = pki.server.key.data();
  // The key type is detected from the DER data, so the same code loads both RSA and EC keys.
  EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(pki.server.key.size()));
  SSL_CTX_use_certificate(context, certificate);
  SSL_CTX_use_PrivateKey(context, key);
  SSL_CTX_check_private_key(context);
  // The context took its own references to the certificate and the key, so the local ones are
  // dropped here and both live on until the context is freed.
  X509_free(certificate);
  EVP_PKEY_free(key);
  return context;
}

// Owns its SSL object and, on the client side, the context too. The server side leaves own null
// because its context is shared between sessions, and SSL_CTX_free accepts null. The two BIO
// pointers are only borrowed, as SSL_free releases the BIOs.
struct PeerSession {
  SSL_CTX* own = nullptr;
  SSL* ssl = nullptr;
  BIO* in = nullptr;
  BIO* out = nullptr;
  ~PeerSession() {
    SSL_free(ssl);
    SSL_CTX_free(own);
  }
};

// The session reads from in and writes to out, and SSL_set_bio hands it ownership of both. The
// caller must still choose the connect or accept state before the handshake.
void Attach(PeerSession& s, SSL_CTX* context) {
  s.ssl = SSL_new(context);
  s.in = BIO_new(BIO_s_mem());
  s.out = BIO_new(BIO_s_mem());
  SSL_set_bio(s.ssl, s.in, s.out);
}

// Makes a new context with its own trust store for each client, matching the work of a new client
// session in the other benchmark. The store keeps its own reference to the certificate, so the
// local one is freed.
void PeerClient(PeerSession& s, const TestPki& pki) {
  s.own = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(s.own, TLS1_2_VERSION);
  X509* trusted = Certificate(pki.authority.certificate);
  X509_STORE_add_cert(SSL_CTX_get_cert_store(s.own), trusted);
  X509_free(trusted);
  Attach(s, s.own);
  SSL_set_connect_state(s.ssl);
}

void PeerPump(PeerSession& from, PeerSession& to) {
  for (;;) {
    const int n = BIO_read(from.out, g_buffer, sizeof g_buffer);
    // An empty memory BIO returns zero or a negative value, which here simply means that
    // everything has been moved.
    if (n <= 0) return;
    BIO_write(to.in, g_buffer, n);
  }
}

// Follows the round order of HandshakeOurs. SSL_do_handshake returns 1 when done, and any other
// result is tried again, so a fatal error ends by using up the ten rounds.
bool PeerHandshake(PeerSession& client, PeerSession& server) {
  int c = 0, s = 0;
  for (int round = 0; round < 10 && (c != 1 || s != 1); ++round) {
    if (c != 1) c = SSL_do_handshake(client.ssl);
    PeerPump(client, server);
    if (s != 1) s = SSL_do_handshake(server.ssl);
    PeerPump(server, client);
  }
  if (c != 1 || s != 1) return false;
  X509* peer = SSL_get1_peer_certificate(client.ssl);
  // An OpenSSL client does not stop on a bad chain by default but records the result, so it is
  // checked here. X509_V_OK is also reported when the peer sent no certificate, which is why one
  // must be present as well.
  const bool verified = SSL_get_verify_result(client.ssl) == X509_V_OK && peer;
  X509_free(peer);
  return verified;
}

void BM_Handshake_OpenSsl(benchmark::State& state) {
  const TestPki& pki = PkiOf(state);
  // Built once for all iterations, like the server in BM_Handshake_Zun, while each client makes
  // its own context inside the loop.
  SSL_CTX* server_context = PeerServerContext(pki);
  for (auto _ : state) {
    PeerSession client, server;
    PeerClient(client, pki);
    Attach(server, server_context);
    SSL_set_accept_state(server.ssl);
    if (!PeerHandshake(client, server)) state.SkipWithError("handshake");
  }
  SSL_CTX_free(server_context);
  state.counters["handshakes"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Handshake_OpenSsl)->Arg(0)->Arg(1)->ArgName("ec")->Unit(benchmark::kMicrosecond);

void BM_Records64MiB_OpenSsl(benchmark::State& state) {
  const TestPki& pki = PkiOf(state);
  SSL_CTX* server_context = PeerServerContext(pki);
  {
    // The inner block ends both sessions before the shared server context is released below it.
    PeerSession client, server;
    PeerClient(client, pki);
    Attach(server, server_context);
    SSL_set_accept_state(server.ssl);
    if (!PeerHandshake(client, server)) state.SkipWithError("handshake");
    const std::vector<std::uint8_t> chunk(kChunk, 0x5a);
    std::vector<std::uint8_t> plain(kChunk);
    for (auto _ : state) {
      for (std::size_t sent = 0; sent < kRecordsTotal; sent += kChunk) {
        // The memory BIO grows as needed, so the whole chunk is taken without waiting for the
        // reader.
        SSL_write(client.ssl, chunk.data(), static_cast<int>(chunk.size()));
        PeerPump(client, server);
        // SSL_read returns data from one record at most, so the loop collects until the full chunk
        // is in.
        for (std::size_t got = 0; got < kChunk;) {
          const int n = SSL_read(server.ssl, plain.data(), static_cast<int>(plain.size()));
          if (n <= 0) {
            state.SkipWithError("read");
            break;
          }
          got += static_cast<std::size_t>(n);
        }
      }
    }
  }
  SSL_CTX_free(server_context);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordsTotal));
}
BENCHMARK(BM_Records64MiB_OpenSsl)->Arg(1)->ArgName("ec")->Unit(benchmark::kMillisecond);

}  // namespace
