// What an OpenSSL answer means to the secure logic's callers.
#pragma once

#include "platform/openssl/functions.h"
#include "zun/rtl/result.h"

namespace zun::network_services::secure_logic {

// The result code of `value`, what an SSL call on `ssl` answered when it did
// not succeed, after SSL_get_error:
//   SSL_ERROR_SSL          0x80020227 (TLS protocol or library error)
//   SSL_ERROR_WANT_READ    0x20010001 (more network input is needed)
//   SSL_ERROR_WANT_WRITE   0x80000040 (memory BIOs never ask it)
//   SSL_ERROR_ZERO_RETURN  0x80020223 (the peer has closed)
//   anything else          0x8000004b
result_t MapSslError(SSL* ssl, int value) noexcept;

}  // namespace zun::network_services::secure_logic
