/*
 * Runs TLS over two memory buffers instead of a socket. The caller puts received bytes in with
 * PutNetworkInput, calls an operation, and sends the peer whatever GetNetworkOutput then yields;
 * an operation that needs more input is called again once it has arrived. A client session builds
 * its own context, while a server-side one uses the context of its server. Handshake records its
 * outcome in failure_ and verified_, and Gate consults both before Read or Write touches
 * application data.
 */
#include "network_services/source/secure_logic/secure_session.h"

#include <cstdint>

#include "network_services/source/secure_logic/construction_check.h"
#include "network_services/source/secure_logic/der_objects.h"
#include "network_services/source/secure_logic/ssl_error.h"
#include "network_services/source/secure_logic/tls_context.h"
#include "zun/rtl/check_trace.h"

namespace zun::network_services::secure_logic {
namespace {

using openssl::Crypto;
using openssl::Ssl;

// The longest range OpenSSL's int lengths carry.
constexpr std::size_t kMaxRange = 0x7FFFFFFF;

// 0 and the length of a range an operation can hand to OpenSSL, or 0x80000046.
result_t LengthOf(const std::uint8_t* begin, const std::uint8_t* end, int* length) noexcept {
  // Two null pointers are well-formed and give length 0, so callers handle the empty range
  // themselves.
  if (!IsWellFormed({begin, end})) return results::kInvalidArgument;
  const auto size = static_cast<std::size_t>(end - begin);
  // 0x80000000 bytes would turn negative as an int, hence the limit of 0x7FFFFFFF.
  if (size > kMaxRange) {
    ZUN_INTERNAL_CHECK_FAILED();
    return results::kInvalidArgument;
  }
  *length = static_cast<int>(size);
  return results::kOk;
}

// The thread's OpenSSL error queue must be empty before an SSL call, or
// SSL_get_error reads an earlier failure (of this session, another one, or
// any OpenSSL user of the thread) as this call's.
void ClearErrors() noexcept { Crypto().ERR_clear_error(); }

}  // namespace

SecureSession::SecureSession(const ObjectById& settings, IServiceLocator* locator)
    : locator_(locator), client_(true), verify_peer_(true) {
  // The cast below depends on this id, since the object pointer carries no type.
  ZUN_SECURE_CHECK(settings.serialization_id == SecureClientSettings::kSerializationId);
  const auto& client = *static_cast<const SecureClientSettings*>(settings.object);
  // Everything is decoded before any TLS object is made.
  const std::vector<CertificatePtr> trusted = LoadCertificates(client.trustedCertificates);
  std::vector<CertificatePtr> chain;
  PrivateKeyPtr key;
  const auto empty = [](const ConstByteRange& r) { return r.begin == r.end; };
  // The client certificate is optional and needs both parts: with just a chain or just a key,
  // neither is decoded and the session has no certificate to show.
  if (!client.certificateChain.empty() && !empty(client.privateKey)) {
    chain = LoadCertificates(client.certificateChain);
    key = LoadPrivateKey(client.privateKey);
  }

  own_context_ = NewContext(Ssl().TLS_client_method());
  AddTrusted(own_context_.get(), trusted);
  // Must precede the SSL_ calls below, which configure the object it creates. Trusted certificates
  // go to the context, which the SSL object refers to.
  MakeSsl(own_context_.get());
  // No verify mode: the handshake runs to its end whatever the server shows,
  // and Handshake takes the verdict.
  if (client.verifyDepth != -1) Ssl().SSL_set_verify_depth(ssl_.get(), client.verifyDepth);
  if (key) {
    ZUN_SECURE_CHECK(Ssl().SSL_use_certificate(ssl_.get(), chain.front().get()) == 1);
    AddExtraChain(own_context_.get(), chain);
    ZUN_SECURE_CHECK(Ssl().SSL_use_PrivateKey(ssl_.get(), key.get()) == 1);
    ZUN_SECURE_CHECK(Ssl().SSL_check_private_key(ssl_.get()) == 1);
  }
  if (client.cipherMode == secure_cipher_modes::kNullSha) {
    // Cipher lists set this way do not cover TLS 1.3, so the version is capped at 1.2 for the list
    // to take effect.
    ZUN_SECURE_CHECK(Ssl().SSL_ctrl(ssl_.get(), SSL_CTRL_SET_MAX_PROTO_VERSION, TLS1_2_VERSION,
                                    nullptr) == 1);
    ZUN_SECURE_CHECK(Ssl().SSL_set_cipher_list(ssl_.get(), kNullShaCipherList) == 1);
  } else if (client.cipherMode != secure_cipher_modes::kDefault) {
    ZUN_INTERNAL_CHECK_FAILED();  // an unknown mode keeps the default list
  }
  // Fixes the client role; SSL_do_handshake fails on an object that has been given neither role.
  Ssl().SSL_set_connect_state(ssl_.get());
}

// The verify mode comes with the server's context, so verify_peer must say what that context does;
// Verdict relies on it.
SecureSession::SecureSession(SSL_CTX* server_context, IServiceLocator* locator, bool verify_peer)
    : locator_(locator), client_(false), verify_peer_(verify_peer) {
  MakeSsl(server_context);
  Ssl().SSL_set_accept_state(ssl_.get());
}

// SSL_free frees both BIOs, then the own context goes.
SecureSession::~SecureSession() = default;

void SecureSession::MakeSsl(SSL_CTX* context) {
  ssl_.reset(Ssl().SSL_new(context));
  ZUN_SECURE_CHECK(ssl_);
  // Each BIO has an owner until SSL_set_bio takes it, so a failure to make the second one frees
  // the first. Afterwards input_ and output_ are plain pointers, valid as long as ssl_ lives.
  BioPtr input(Crypto().BIO_new(Crypto().BIO_s_mem()));
  ZUN_SECURE_CHECK(input);
  BioPtr output(Crypto().BIO_new(Crypto().BIO_s_mem()));
  ZUN_SECURE_CHECK(output);
  input_ = input.release();
  output_ = output.release();
  Ssl().SSL_set_bio(ssl_.get(), input_, output_);  // the SSL object's now
}

result_t SecureSession::PutNetworkInput(const ConstByteRange& input) noexcept {
  int length = 0;
  if (result_t r = LengthOf(input.begin, input.end, &length); Failed(r)) return r;
  if (length == 0) return results::kOk;
  const int sslRes = Crypto().BIO_write(input_, input.begin, length);
  // A memory BIO grows as needed, so a short count means that it could not get the memory.
  if (sslRes != length) {
    TraceCheckFailure(GetTracerForConstruction(locator_.get()).get(), kSessionSource, __LINE__,
                      "static_cast<size_t>(sslRes) == networkIn.size()", false, nullptr);
    return results::kOutOfMemory;
  }
  return results::kOk;
}

result_t SecureSession::GetNetworkOutput(ByteRange* buffer) noexcept {
  if (!buffer) return results::kInvalidArgument;
  int capacity = 0;
  if (result_t r = LengthOf(buffer->begin, buffer->end, &capacity); Failed(r)) return r;
  // An empty memory BIO answers -1, which is no failure here. A buffer of no capacity skips the
  // call, as its pointer may be null.
  int count = capacity == 0 ? 0 : Crypto().BIO_read(output_, buffer->begin, capacity);
  if (count < 0) count = 0;  // nothing waits
  if (count > capacity) {
    ZUN_INTERNAL_CHECK_FAILED();
    count = capacity;
  }
  // The end moves back to mark what was filled: 517 waiting bytes in a buffer of 4096 give begin +
  // 517. A buffer that comes back full may mean that more is waiting, so call again.
  buffer->end = buffer->begin + count;
  return results::kOk;
}

result_t SecureSession::Verdict() noexcept {
  if (!verify_peer_) return results::kOk;
  // This reads X509_V_OK when the peer sent no certificate at all, so the certificate must be
  // checked for as well. The getter returns a reference of its own, which the holder frees.
  const long verified = Ssl().SSL_get_verify_result(ssl_.get());
  const CertificatePtr peer(Ssl().SSL_get_peer_certificate(ssl_.get()));
  return verified == X509_V_OK && peer ? results::kOk : secure_results::kPeerNotVerified;
}

result_t SecureSession::Handshake() noexcept {
  ClearErrors();
  const int done = Ssl().SSL_do_handshake(ssl_.get());
  const result_t r = done == 1 ? Verdict() : MapSslError(ssl_.get(), done);
  // A failure is kept for good, so Gate refuses later reads and writes even when OpenSSL itself
  // completed the handshake and only the verdict was bad.
  if (Failed(r)) failure_ = r;
  // Compared with kOk itself: a result that is neither a failure nor completion must not open the
  // gate.
  if (r == results::kOk) verified_ = true;
  return r;
}

result_t SecureSession::Gate() noexcept {
  if (Failed(failure_)) return failure_;
  // With no verify mode on the client, SSL_read or SSL_write would finish a pending handshake
  // without a verdict, so Handshake has to run first. A server-side session may go straight on,
  // because a verifying context makes OpenSSL fail the handshake itself.
  if (client_ && !verified_) return Handshake();
  return results::kOk;
}

result_t SecureSession::Write(const ConstByteRange& plaintext) noexcept {
  int length = 0;
  if (result_t r = LengthOf(plaintext.begin, plaintext.end, &length); Failed(r)) return r;
  // Stops on anything but kOk, so an unfinished handshake also ends the call and none of the
  // plaintext is taken.
  if (result_t r = Gate(); r != results::kOk) return r;
  // Comes after the gate, so an empty write can still drive a client's handshake. SSL_write has no
  // defined behaviour for zero bytes.
  if (length == 0) return results::kOk;
  ClearErrors();
  const int written = Ssl().SSL_write(ssl_.get(), plaintext.begin, length);
  return written > 0 ? results::kOk : MapSslError(ssl_.get(), written);
}

result_t SecureSession::Read(ByteRange* buffer) noexcept {
  if (!buffer) return results::kInvalidArgument;
  int capacity = 0;
  if (result_t r = LengthOf(buffer->begin, buffer->end, &capacity); Failed(r)) return r;
  // Answered before the gate, so a call without room does not start a handshake.
  if (capacity == 0) return results::kBufferTooSmall;
  if (result_t r = Gate(); r != results::kOk) return r;
  ClearErrors();
  // Returns data from one TLS record at most, so the caller reads again until no more comes. When
  // it fails, the buffer's end stays where it was.
  const int count = Ssl().SSL_read(ssl_.get(), buffer->begin, capacity);
  if (count <= 0) return MapSslError(ssl_.get(), count);
  buffer->end = buffer->begin + count;
  return results::kOk;
}

result_t SecureSession::Shutdown() noexcept {
  ClearErrors();
  const int closed = Ssl().SSL_shutdown(ssl_.get());
  if (closed == 1) return results::kOk;
  // 0 means that our close notice is written but the peer's has not been seen. The caller sends
  // the output, puts in the peer's reply and calls again to get 1. Gate is not asked here.
  if (closed == 0) return secure_results::kNeedMoreInput;
  return MapSslError(ssl_.get(), closed);
}

}  // namespace zun::network_services::secure_logic
