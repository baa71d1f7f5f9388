/*
 * Builds a TLS server context from settings and makes sessions from it. The constructor decodes
 * the certificates and key, then sets up the context step by step, and a failed check throws with
 * the holders freeing what exists so far. CreateSession hands the finished context to a
 * SecureSession, together with whether clients are verified.
 */
#include "network_services/source/secure_logic/secure_server.h"

#include "network_services/source/secure_logic/construction_check.h"
#include "network_services/source/secure_logic/der_objects.h"
#include "network_services/source/secure_logic/required_functions.h"
#include "network_services/source/secure_logic/secure_session.h"
#include "network_services/source/secure_logic/tls_context.h"

namespace zun::network_services::secure_logic {

using openssl::Ssl;

SecureServer::SecureServer(const ObjectById& settings, IServiceLocator* locator)
    : locator_(locator) {
  // The id tells which type the untyped object pointer refers to; the cast below relies on it.
  ZUN_SECURE_CHECK(settings.serialization_id == SecureServerSettings::kSerializationId);
  const auto& server = *static_cast<const SecureServerSettings*>(settings.object);
  // Everything is decoded before any TLS object is made.
  std::vector<CertificatePtr> chain = LoadCertificates(server.certificateChain);
  const PrivateKeyPtr key = LoadPrivateKey(server.privateKey);
  std::vector<CertificatePtr> trusted;
  // Without verifyPeer the trusted list is not even decoded, so it may be empty.
  if (server.verifyPeer) trusted = LoadCertificates(server.trustedCertificates);

  context_ = NewContext(Ssl().TLS_server_method());
  SSL_CTX* context = context_.get();
  // The first certificate of the chain must be the server's own. LoadCertificates refuses an empty
  // list, so front() exists.
  ZUN_SECURE_CHECK(Ssl().SSL_CTX_use_certificate(context, chain.front().get()) == 1);
  AddExtraChain(context, chain);
  ZUN_SECURE_CHECK(Ssl().SSL_CTX_use_PrivateKey(context, key.get()) == 1);
  // Catches a key that does not belong to the certificate now, not at the first handshake.
  ZUN_SECURE_CHECK(Ssl().SSL_CTX_check_private_key(context) == 1);
  if (server.verifyPeer) {
    // SSL_VERIFY_PEER alone would let a client that sends no certificate through; the second flag
    // makes the handshake fail.
    Ssl().SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    AddTrusted(context, trusted);
    // -1 leaves OpenSSL's default depth in place.
    if (server.verifyDepth != -1) Ssl().SSL_CTX_set_verify_depth(context, server.verifyDepth);
    verify_peer_ = true;
  } else {
    Ssl().SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
  }
  if (server.cipherMode == secure_cipher_modes::kNullSha) {
    // The cipher list governs TLS 1.2 and below. Without this cap a TLS 1.3 handshake would choose
    // from its own suites and ignore the list.
    ZUN_SECURE_CHECK(Ssl().SSL_CTX_ctrl(context, SSL_CTRL_SET_MAX_PROTO_VERSION, TLS1_2_VERSION,
                                        nullptr) == 1);
    ZUN_SECURE_CHECK(Ssl().SSL_CTX_set_cipher_list(context, kNullShaCipherList) == 1);
  } else if (server.cipherMode != secure_cipher_modes::kDefault) {
    ZUN_INTERNAL_CHECK_FAILED();  // an unknown mode keeps the default list
  }
}

result_t SecureServer::CreateSession(ISecureSession** session) noexcept {
  InterfacePtr<ITracer> tracer = GetTracerForConstruction(locator_.get());
  return GuardedCreation(tracer.get(), [&]() -> result_t {
    ZUN_SECURE_CHECK(session);
    if (!ServerSessionFunctionsFound()) return results::kNotSupported;
    // The session holds the context through its SSL object, not the server.
    *session = new SecureSession(context_.get(), locator_.get(), verify_peer_);
    return results::kOk;
  });
}

}  // namespace zun::network_services::secure_logic
