/*
 * Groups the OpenSSL functions by what uses them, a context or a session, and combines the groups
 * into one answer for each kind of object. A function that a constructor or session method starts
 * to call must be added to its group here, or its absence goes unnoticed until the call.
 */
#include "network_services/source/secure_logic/required_functions.h"

#include "platform/openssl/functions.h"

namespace zun::network_services::secure_logic {
namespace {

using C = openssl::CryptoFunctions;
using S = openssl::SslFunctions;
using openssl::AllFilled;

// Loading certificates and keys, and building a context.
bool ContextFunctionsFound() noexcept {
  // ERR_clear_error belongs here because GuardedCreation calls it when a creation throws.
  return AllFilled(&C::d2i_X509, &C::X509_free, &C::d2i_AutoPrivateKey, &C::EVP_PKEY_free,
                   &C::X509_STORE_add_cert, &C::ERR_clear_error, &S::SSL_CTX_new,
                   &S::SSL_CTX_free, &S::SSL_CTX_ctrl, &S::SSL_CTX_get_cert_store);
}

// A session over two memory BIOs and its six operations.
bool SessionFunctionsFound() noexcept {
  return AllFilled(&S::SSL_new, &S::SSL_free, &C::BIO_new, &C::BIO_s_mem, &C::BIO_free,
                   &S::SSL_set_bio, &C::BIO_read, &C::BIO_write, &C::ERR_clear_error,
                   &S::SSL_do_handshake, &S::SSL_get_verify_result, &S::SSL_get_peer_certificate,
                   &C::X509_free, &S::SSL_read, &S::SSL_write, &S::SSL_shutdown,
                   &S::SSL_get_error);
}

}  // namespace

bool LibraryInitFound() noexcept { return AllFilled(&S::SSL_library_init); }

bool ServerFunctionsFound() noexcept {
  // The session group is included, so a server whose sessions could not be made is refused at its
  // own creation.
  return ContextFunctionsFound() && ServerSessionFunctionsFound() &&
         AllFilled(&S::TLS_server_method, &S::SSL_CTX_use_certificate, &S::SSL_CTX_use_PrivateKey,
                   &S::SSL_CTX_check_private_key, &S::SSL_CTX_set_verify,
                   &S::SSL_CTX_set_verify_depth, &S::SSL_CTX_set_cipher_list);
}

bool ServerSessionFunctionsFound() noexcept {
  return SessionFunctionsFound() && AllFilled(&S::SSL_set_accept_state);
}

bool ClientFunctionsFound() noexcept {
  // A client puts its certificate, key, cipher list and depth on the SSL object, hence SSL_
  // functions where a server needs the SSL_CTX_ ones.
  return ContextFunctionsFound() && SessionFunctionsFound() &&
         AllFilled(&S::TLS_client_method, &S::SSL_set_verify_depth, &S::SSL_use_certificate,
                   &S::SSL_use_PrivateKey, &S::SSL_check_private_key, &S::SSL_set_cipher_list,
                   &S::SSL_ctrl, &S::SSL_set_connect_state);
}

}  // namespace zun::network_services::secure_logic
