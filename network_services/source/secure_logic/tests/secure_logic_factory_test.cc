// The factory and what it refuses: its object, settings of the wrong kind,
// DER that is not one whole object, ranges that are no ranges, and missing
// OpenSSL functions.
#include "network_services/source/secure_logic/secure_logic_factory.h"

#include <gtest/gtest.h>

#include "platform/openssl/binding_testing.h"
#include "network_services/source/secure_logic/tests/secure_harness_support.h"
#include "zun/rtl/internal_check.h"
#include "zun/rtl/live_objects.h"

namespace zun::network_services::secure_logic::testing {
namespace {

// Callers use the pointer without releasing it. Two calls give the same object, as the next test
// checks.
IObjectFactory* StaticFactory() {
  IObjectFactory* factory = nullptr;
  EXPECT_EQ(GetSecureLogicFactory(class_ids::kSecureLogicFactory, &factory), 0);
  return factory;
}

TEST(SecureLogicFactory, TheGetterServesOnlyItsClass) {
  // A made-up address that is never followed. Starting from null, the check below would pass even
  // if the getter left the pointer alone.
  IObjectFactory* factory = reinterpret_cast<IObjectFactory*>(0x1);
  EXPECT_EQ(GetSecureLogicFactory(0x12345678, &factory), results::kNotImplemented);
  EXPECT_EQ(factory, nullptr);
  IObjectFactory* a = StaticFactory();
  IObjectFactory* b = StaticFactory();
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(a, b);
}

TEST(SecureLogicFactory, CreateInstanceAnswersItsInterfacesOnly) {
  // Taken before anything is created, so the equal count at the end shows that the refused and the
  // successful creations left no object behind.
  const std::uint32_t live = LiveObjects::Count();
  zun::testing::TestLocator services;
  {
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(StaticFactory()->CreateInstance(&services, 0x11111111, &out), results::kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(LiveObjects::Count(), live);
  }
  // Two creations, two objects; each answers id 0 and its own.
  InterfacePtr<ISecureLogicFactory> first, second;
  ASSERT_EQ(StaticFactory()->CreateInstance(&services, 0, first.OutVoid()), 0);
  ASSERT_EQ(StaticFactory()->CreateInstance(&services, ISecureLogicFactory::kIid, second.OutVoid()), 0);
  EXPECT_NE(first.get(), second.get());
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(first->QueryInterface(0x22222222, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  // Both pointers are released before the counts are compared; held until the end of the scope,
  // they would still count as live.
  first.reset();
  second.reset();
  EXPECT_EQ(LiveObjects::Count(), live);
  EXPECT_EQ(services.outstanding(), 0u);
}

TEST(SecureLogicFactory, CreateInstanceWithoutItsServices) {
  const std::uint32_t live = LiveObjects::Count();
  struct Case {
    const char* name;
    bool allocator, tracer, fail_memory;
    result_t expected;
  };
  // Each case disturbs one thing. The memory case leaves both services on, so that the failure
  // comes from the allocation itself and the tracer is there to record it.
  for (const Case& c : {Case{"no allocator", false, true, false, results::kNoInterface},
                        Case{"no tracer", true, false, false, results::kUnknownException},
                        Case{"no memory", true, true, true, results::kOutOfMemory}}) {
    SCOPED_TRACE(c.name);
    zun::testing::TestLocator services;
    services.serve_allocator = c.allocator;
    services.serve_tracer = c.tracer;
    services.allocator.set_fail(c.fail_memory);
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(StaticFactory()->CreateInstance(&services, ISecureLogicFactory::kIid, &out), c.expected);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(services.outstanding(), 0u);
    // Only this case is checked for a line, since it is the one where construction itself fails
    // with a tracer at hand.
    if (c.fail_memory) {
      EXPECT_NE(services.tracer.last().find("Exception during object construction: "),
                std::string::npos);
    }
  }
  EXPECT_EQ(LiveObjects::Count(), live);
}

// Everything refused is refused with 0x80000072, one error line through the
// factory's tracer, the out pointer as it was and no object left alive.
TEST(SecureLogicFactory, RefusesSettingsItCannotUse) {
  const TestPki& pki = Pki();
  SecureHarness harness;
  // Counted after the harness is built, so its factory belongs to the baseline and each refused
  // creation must come back to exactly this number.
  const std::uint32_t live = LiveObjects::Count();
  // A DER decoder reads one object and stops at its end, so the extra byte does not make decoding
  // fail. It is refused only if the code compares where the decoder stopped with the end of the
  // range.
  Bytes longer = pki.server.certificate;
  longer.push_back(0);
  Bytes longer_key = pki.server.key;
  longer_key.push_back(0);
  const Bytes garbage = {0x30, 0x03, 0x02, 0x01};
  // A real address for the range cases, so they differ from a usable range only in how begin and
  // end relate.
  const std::uint8_t* some = pki.server.certificate.data();

  struct ServerCase {
    const char* name;
    std::function<void(SecureServerSettings&)> edit;
  };
  // Each edit is applied to fresh settings that work as they are, so the refusal comes from the
  // edit. The edits capture the buffers above by reference, and those must live as long as the
  // table.
  const ServerCase server_cases[] = {
      {"certificate and one byte", [&](auto& s) { s.certificateChain = {ByteRangeOf(longer)}; }},
      {"key and one byte", [&](auto& s) { s.privateKey = ByteRangeOf(longer_key); }},
      {"certificate that does not decode", [&](auto& s) { s.certificateChain = {ByteRangeOf(garbage)}; }},
      {"key that does not decode", [&](auto& s) { s.privateKey = ByteRangeOf(garbage); }},
      {"no certificate", [&](auto& s) { s.certificateChain.clear(); }},
      {"empty certificate", [&](auto& s) { s.certificateChain = {ConstByteRange{some, some}}; }},
      {"no key", [&](auto& s) { s.privateKey = {nullptr, nullptr}; }},
      {"end without a begin", [&](auto& s) { s.privateKey = {nullptr, some}; }},
      {"end before begin", [&](auto& s) { s.certificateChain = {ConstByteRange{some + 4, some}}; }},
      {"the key of another certificate", [&](auto& s) { s.privateKey = ByteRangeOf(pki.client.key); }},
      {"verify peer without a trusted list", [&](auto& s) { s.verifyPeer = true; }},
      {"a chain certificate that does not decode",
       [&](auto& s) { s.certificateChain.push_back(ByteRangeOf(garbage)); }},
  };
  for (const ServerCase& c : server_cases) {
    SCOPED_TRACE(c.name);
    SecureServerSettings settings = ServerSettings(pki);
    c.edit(settings);
    // The tracer keeps its lines from case to case, so each case compares with the count just
    // before its own call.
    const int errors = harness.Errors();
    // Unlike CreateInstance, which writes null, a refused CreateServer leaves the pointer
    // untouched. The factory is called directly because the harness's wrapper passes a null
    // pointer of its own and would hide this.
    ISecureServer* server = reinterpret_cast<ISecureServer*>(0x1);
    EXPECT_EQ(harness.factory->CreateServer(SettingsReference(settings), &server), results::kUnknownException);
    EXPECT_EQ(server, reinterpret_cast<ISecureServer*>(0x1));
    EXPECT_EQ(harness.Errors(), errors + 1);
    EXPECT_EQ(LiveObjects::Count(), live);
  }

  struct ClientCase {
    const char* name;
    std::function<void(SecureClientSettings&)> edit;
  };
  const ClientCase client_cases[] = {
      {"no trusted list", [&](auto& s) { s.trustedCertificates.clear(); }},
      {"trusted certificate and one byte", [&](auto& s) { s.trustedCertificates = {ByteRangeOf(longer)}; }},
      {"client key and one byte",
       [&](auto& s) {
         s.certificateChain = {ByteRangeOf(pki.client.certificate)};
         s.privateKey = ByteRangeOf(longer_key);
       }},
      {"client key of another certificate",
       [&](auto& s) {
         s.certificateChain = {ByteRangeOf(pki.client.certificate)};
         // The certificate and this key each decode by themselves, so only the comparison of the
         // two can refuse them.
         s.privateKey = ByteRangeOf(pki.server.key);
       }},
  };
  for (const ClientCase& c : client_cases) {
    SCOPED_TRACE(c.name);
    SecureClientSettings settings = ClientSettings(pki.authority);
    c.edit(settings);
    const int errors = harness.Errors();
    ISecureSession* session = nullptr;
    EXPECT_EQ(harness.factory->CreateClientSession(SettingsReference(settings), &session),
              results::kUnknownException);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(harness.Errors(), errors + 1);
    EXPECT_EQ(LiveObjects::Count(), live);
  }
}

TEST(SecureLogicFactory, RefusesAWrongOrMissingSettingsRecord) {
  const TestPki& pki = Pki();
  SecureHarness harness;
  const SecureServerSettings server_settings = ServerSettings(pki);
  const SecureClientSettings client_settings = ClientSettings(pki.authority);
  ISecureServer* server = nullptr;
  ISecureSession* session = nullptr;
  // The reference carries a pointer and a serialization id. The record here is a good one of the
  // other kind, so the id is what tells them apart.
  EXPECT_EQ(harness.factory->CreateServer(SettingsReference(client_settings), &server),
            results::kUnknownException);
  EXPECT_EQ(harness.factory->CreateClientSession(SettingsReference(server_settings), &session),
            results::kUnknownException);
  // Here the id is right and the record is missing, so a check of the id alone would let a null
  // pointer through.
  EXPECT_EQ(harness.factory->CreateServer({nullptr, SecureServerSettings::kSerializationId}, &server),
            results::kUnknownException);
  EXPECT_EQ(harness.factory->CreateClientSession({nullptr, SecureClientSettings::kSerializationId},
                                                 &session),
            results::kUnknownException);
  EXPECT_EQ(harness.factory->CreateServer(SettingsReference(server_settings), nullptr),
            results::kUnknownException);
  // Five refused calls on a new harness, one line each; a call added above changes this number.
  EXPECT_EQ(harness.Errors(), 5);
  EXPECT_EQ(server, nullptr);
  EXPECT_EQ(session, nullptr);
  // A verify list is not read when the server does not verify.
  SecureServerSettings unread = server_settings;
  // A null begin with an end is refused wherever it is read, so success below shows that the list
  // was skipped. `verifyPeer` stays as ServerSettings left it.
  unread.trustedCertificates = {ConstByteRange{nullptr, pki.server.certificate.data()}};
  InterfacePtr<ISecureServer> made;
  EXPECT_EQ(harness.CreateServer(unread, &made), 0);
}

TEST(SecureLogicFactory, MissingFunctionsAnswerNotSupported) {
  const TestPki& pki = Pki();
  SecureHarness harness;
  InterfacePtr<ISecureServer> server;
  // Made while all functions are present, because the block below needs a working server on which
  // to try CreateSession.
  ASSERT_EQ(harness.CreateServer(ServerSettings(pki), &server), 0);
  const std::uint32_t live = LiveObjects::Count();
  {
    // The entries are empty only while this object lives; its end at the closing brace brings them
    // back for what follows.
    openssl::testing::ScopedEmptyEntries none(openssl::Library::kSsl);
    InterfacePtr<ISecureServer> no_server;
    EXPECT_EQ(harness.CreateServer(ServerSettings(pki), &no_server), results::kNotSupported);
    InterfacePtr<ISecureSession> no_client;
    EXPECT_EQ(harness.CreateClient(ClientSettings(pki.authority), &no_client), results::kNotSupported);
    ISecureSession* session = nullptr;
    EXPECT_EQ(server->CreateSession(&session), results::kNotSupported);
    EXPECT_EQ(session, nullptr);
    zun::testing::TestLocator services;
    void* out = nullptr;
    EXPECT_EQ(StaticFactory()->CreateInstance(&services, ISecureLogicFactory::kIid, &out),
              results::kNotSupported);
    EXPECT_EQ(out, nullptr);
  }
  {
    // One function a session needs late in its life is enough.
    openssl::testing::ScopedEmptyEntries some;
    some.Empty(&openssl::SslFunctions::SSL_shutdown);
    InterfacePtr<ISecureSession> no_client;
    EXPECT_EQ(harness.CreateClient(ClientSettings(pki.authority), &no_client), results::kNotSupported);
    some.Empty(&openssl::CryptoFunctions::d2i_X509);
    InterfacePtr<ISecureServer> no_server;
    EXPECT_EQ(harness.CreateServer(ServerSettings(pki), &no_server), results::kNotSupported);
  }
  EXPECT_EQ(LiveObjects::Count(), live);
  InterfacePtr<ISecureSession> client;
  // Success here shows that the earlier kNotSupported answers were not remembered: the functions
  // are looked at again for each creation.
  EXPECT_EQ(harness.CreateClient(ClientSettings(pki.authority), &client), 0);
}

TEST(SecureSessionRanges, OperationsRefuseRangesThatAreNoRanges) {
  const TestPki& pki = Pki();
  SecureHarness harness;
  InterfacePtr<ISecureSession> client;
  ASSERT_EQ(harness.CreateClient(ClientSettings(pki.authority), &client), 0);
  std::uint8_t bytes[4] = {};
  // The two malformed shapes: a null begin with an end, and an end two bytes before its begin.
  // Subtracting in the second would give -2, a huge number once unsigned.
  const ConstByteRange bad[] = {{nullptr, bytes}, {bytes + 2, bytes}};
  for (const ConstByteRange& range : bad) {
    EXPECT_EQ(client->PutNetworkInput(range), results::kInvalidArgument);
    EXPECT_EQ(client->Write(range), results::kInvalidArgument);
    ByteRange buffer{const_cast<std::uint8_t*>(range.begin), const_cast<std::uint8_t*>(range.end)};
    EXPECT_EQ(client->GetNetworkOutput(&buffer), results::kInvalidArgument);
    EXPECT_EQ(client->Read(&buffer), results::kInvalidArgument);
  }
  EXPECT_EQ(client->GetNetworkOutput(nullptr), results::kInvalidArgument);
  EXPECT_EQ(client->Read(nullptr), results::kInvalidArgument);
  // Empty input is taken without a byte; an empty output buffer stays empty.
  EXPECT_EQ(client->PutNetworkInput({nullptr, nullptr}), 0);
  EXPECT_EQ(client->PutNetworkInput({bytes, bytes}), 0);
  ByteRange empty{bytes, bytes};
  EXPECT_EQ(client->GetNetworkOutput(&empty), 0);
  EXPECT_EQ(empty.end, bytes);
  // Nothing was sent yet: the first flight comes with the handshake.
  EXPECT_TRUE(TakeOutput(client.get()).empty());
  // Needing input is the normal answer of a client that has written its first flight and has no
  // reply yet.
  EXPECT_EQ(client->Handshake(), secure_results::kNeedMoreInput);
  EXPECT_FALSE(TakeOutput(client.get()).empty());
  // Bytes that are not TLS records fail the handshake, and it stays failed.
  ASSERT_TRUE(Give(client.get(), std::string(64, 'G')));
  // Taking input only stores the bytes, which is why Give succeeds above; they are first parsed as
  // TLS here.
  EXPECT_EQ(client->Handshake(), secure_results::kTlsError);
  EXPECT_EQ(client->Write(ByteRangeOf(std::string("x"))), secure_results::kTlsError);
}

// The hook in the next test captures nothing, so it counts in a variable at namespace scope.
int g_checks = 0;

// OpenSSL's lengths are ints: a longer range is reported and refused, never
// handed on as a negative length (nothing of it is read).
TEST(SecureSessionRanges, RangesOverTwoGigabytesAreRefused) {
  const TestPki& pki = Pki();
  SecureHarness harness;
  InterfacePtr<ISecureSession> client;
  ASSERT_EQ(harness.CreateClient(ClientSettings(pki.authority), &client), 0);
  std::uint8_t byte = 0;
  // The length is 0x80000000, or 2147483648, one more than the largest int. The address is
  // computed as an integer because pointer arithmetic so far past a single byte is undefined. No
  // such buffer exists, so the refusal has to come before any access.
  auto* end = reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(&byte) + 0x80000000u);
  // The hook is shared by the whole process, so the previous one is kept and put back before the
  // results are checked.
  const auto previous = platform::SetInternalCheckHook([](const char*, int) { ++g_checks; });
  EXPECT_EQ(client->PutNetworkInput({&byte, end}), results::kInvalidArgument);
  EXPECT_EQ(client->Write({&byte, end}), results::kInvalidArgument);
  ByteRange buffer{&byte, end};
  EXPECT_EQ(client->GetNetworkOutput(&buffer), results::kInvalidArgument);
  EXPECT_EQ(client->Read(&buffer), results::kInvalidArgument);
  platform::SetInternalCheckHook(previous);
  // A refused call leaves the caller's range as it was, although a successful one moves `end`.
  EXPECT_EQ(buffer.end, end);
  EXPECT_EQ(g_checks, 1);  // one site, reported once
  // Exactly 0x7FFFFFFF is a length OpenSSL takes; nothing is waiting.
  ByteRange largest{&byte, end - 1};
  // The range claims far more than the one real byte behind it. That works only because no output
  // is waiting, so nothing is written and `end` moves back to the begin.
  EXPECT_EQ(client->GetNetworkOutput(&largest), 0);
  EXPECT_EQ(largest.end, &byte);
}

// Input the memory BIO does not take whole is reported in the check form and
// answered with 0x80000041.
TEST(SecureSessionRanges, InputNotTakenIsTracedAndRefused) {
  const TestPki& pki = Pki();
  SecureHarness harness;
  InterfacePtr<ISecureSession> client;
  ASSERT_EQ(harness.CreateClient(ClientSettings(pki.authority), &client), 0);
  // Emptied only after the client exists: a creation with a function missing is answered with
  // kNotSupported, and PutNetworkInput would never be reached.
  openssl::testing::ScopedEmptyEntries some;
  some.Empty(&openssl::CryptoFunctions::BIO_write);
  EXPECT_EQ(client->PutNetworkInput(ByteRangeOf(std::string("bytes"))), results::kOutOfMemory);
  const std::string line = harness.services.tracer.last();
  EXPECT_NE(line.find("secure_session"), std::string::npos) << line;
  // The traced line quotes the failed condition as it is written, so rewording that condition in
  // the session means changing this text too.
  EXPECT_NE(line.find("static_cast<size_t>(sslRes) == networkIn.size()"), std::string::npos) << line;
  EXPECT_EQ(harness.Errors(), 1);
}

// SSL_get_error reads the thread's error queue: a failure some other OpenSSL
// user of the thread left there must not become the session's answer.
TEST(SecureSessionRanges, AnotherCallersOpenSslErrorIsNotTheSessions) {
  const TestPki& pki = Pki();
  SecureHarness harness;
  InterfacePtr<ISecureSession> client;
  ASSERT_EQ(harness.CreateClient(ClientSettings(pki.authority), &client), 0);
  const std::uint8_t garbage[] = {0x30, 0x03, 0x02, 0x01};
  const std::uint8_t* next = garbage;
  // The decoder may move the pointer it is given, so it gets `next` and `garbage` stays usable
  // below. The failed call leaves an error in this thread's queue.
  ASSERT_EQ(openssl::Crypto().d2i_X509(nullptr, &next, sizeof garbage), nullptr);
  // Peeking does not remove the error, so it is still queued when Handshake runs.
  ASSERT_NE(openssl::Crypto().ERR_peek_error(), 0u);
  // With the old error still queued, SSL_get_error would report a TLS failure instead of a wish to
  // read, so the queue has to be cleared before the SSL call.
  EXPECT_EQ(client->Handshake(), secure_results::kNeedMoreInput);
  // A refused creation leaves no error of its own behind either.
  SecureClientSettings bad = ClientSettings(pki.authority);
  bad.trustedCertificates = {ConstByteRange{garbage, garbage + sizeof garbage}};
  InterfacePtr<ISecureSession> none;
  EXPECT_EQ(harness.CreateClient(bad, &none), results::kUnknownException);
  // Zero means an empty queue: both the error planted above and the one from the refused
  // certificate are gone.
  EXPECT_EQ(openssl::Crypto().ERR_peek_error(), 0u);
}

}  // namespace
}  // namespace zun::network_services::secure_logic::testing
