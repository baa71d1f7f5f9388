// Owning holders of the OpenSSL objects the secure logic makes, freed through
// the binding's tables.
#pragma once

#include <memory>

#include "platform/openssl/functions.h"

namespace zun::network_services::secure_logic {

// SSL_CTX_free drops one reference. An SSL made from the context holds its own, so it may outlive
// this holder.
struct SslContextFree {
  void operator()(SSL_CTX* context) const noexcept { openssl::Ssl().SSL_CTX_free(context); }
};
// SSL_free also frees the BIOs set on the SSL, so a BIO handed to SSL_set_bio must first be
// released from its BioPtr.
struct SslFree {
  void operator()(SSL* ssl) const noexcept { openssl::Ssl().SSL_free(ssl); }
};
struct BioFree {
  void operator()(BIO* bio) const noexcept { openssl::Crypto().BIO_free(bio); }
};
struct X509Free {
  void operator()(X509* certificate) const noexcept { openssl::Crypto().X509_free(certificate); }
};
// Drops one reference; a certificate or context that uses the key keeps its own.
struct PrivateKeyFree {
  void operator()(EVP_PKEY* key) const noexcept { openssl::Crypto().EVP_PKEY_free(key); }
};

using SslContextPtr = std::unique_ptr<SSL_CTX, SslContextFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using CertificatePtr = std::unique_ptr<X509, X509Free>;
using PrivateKeyPtr = std::unique_ptr<EVP_PKEY, PrivateKeyFree>;

}  // namespace zun::network_services::secure_logic
