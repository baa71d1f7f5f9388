/*
 * Turns the return value of an SSL call into one of the secure logic's result codes.
 */
#include "network_services/source/secure_logic/ssl_error.h"

#include "zun/network/secure_logic.h"

namespace zun::network_services::secure_logic {

// SSL_get_error also looks at the thread's error queue, so call this on the same thread, before
// any other OpenSSL call.
result_t MapSslError(SSL* ssl, int value) noexcept {
  switch (openssl::Ssl().SSL_get_error(ssl, value)) {
    case SSL_ERROR_SSL:
      return secure_results::kTlsError;
    case SSL_ERROR_WANT_READ:
      return secure_results::kNeedMoreInput;
    case SSL_ERROR_WANT_WRITE:
      return results::kUnexpected;
    case SSL_ERROR_ZERO_RETURN:
      return secure_results::kClosedByPeer;
    default:  // SSL_ERROR_WANT_X509_LOOKUP, SSL_ERROR_SYSCALL, ...
      return results::kUnspecified;
  }
}

}  // namespace zun::network_services::secure_logic
