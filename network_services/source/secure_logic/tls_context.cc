/*
 * Prepares SSL contexts step by step, checking each OpenSSL call, so that a refusal leaves by
 * exception and no half-prepared context is returned.
 */
#include "network_services/source/secure_logic/tls_context.h"

#include "network_services/source/secure_logic/construction_check.h"

namespace zun::network_services::secure_logic {

using openssl::Crypto;
using openssl::Ssl;

SslContextPtr NewContext(const SSL_METHOD* method) {
  SslContextPtr context(Ssl().SSL_CTX_new(method));
  ZUN_SECURE_CHECK(context);
  ZUN_SECURE_CHECK(Ssl().SSL_CTX_ctrl(context.get(), SSL_CTRL_SET_MIN_PROTO_VERSION,
                                      TLS1_2_VERSION, nullptr) == 1);
  return context;
}

void AddTrusted(SSL_CTX* context, const std::vector<CertificatePtr>& certificates) {
  X509_STORE* store = Ssl().SSL_CTX_get_cert_store(context);
  ZUN_SECURE_CHECK(store);
  // The store takes a reference of its own.
  for (const CertificatePtr& certificate : certificates)
    ZUN_SECURE_CHECK(Crypto().X509_STORE_add_cert(store, certificate.get()) == 1);
}

void AddExtraChain(SSL_CTX* context, std::vector<CertificatePtr>& chain) {
  // Entry 0 is skipped; a chain of three hands over entries 1 and 2, and one with fewer than two
  // hands over nothing.
  for (std::size_t i = 1; i < chain.size(); ++i) {
    ZUN_SECURE_CHECK(Ssl().SSL_CTX_ctrl(context, SSL_CTRL_EXTRA_CHAIN_CERT, 0, chain[i].get()) == 1);
    // Released only after success: OpenSSL adds no reference here, and on failure `chain` must
    // still free the certificate.
    static_cast<void>(chain[i].release());  // the context's now
  }
}

}  // namespace zun::network_services::secure_logic
