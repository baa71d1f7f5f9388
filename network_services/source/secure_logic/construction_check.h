// How servers and sessions are built: every step checks, and a failed check
// throws CheckFailedException naming "secure_session" and the line (nothing is
// traced at the throw); the creator turns it into a result code.
#pragma once

#include <utility>

#include "platform/openssl/functions.h"
#include "zun/rtl/exception.h"
#include "zun/rtl/exception_boundary.h"

namespace zun::network_services::secure_logic {

inline constexpr char kSessionSource[] = "secure_session";

// Runs a creation: what it throws becomes the result (0x80000072 for a failed
// check, 0x80000041 for memory), written at level 300 through `tracer`
// without prefix. A failure leaves the thread's OpenSSL error queue empty, so
// the thread's next OpenSSL call does not take our reasons for its own.
template <class Body>
result_t GuardedCreation(ITracer* tracer, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    const result_t r = ResultFromCaughtException(tracer, "");
    openssl::Crypto().ERR_clear_error();
    return r;
  }
}

}  // namespace zun::network_services::secure_logic

#define ZUN_SECURE_CHECK(cond)                                                                   \
  do {                                                                                           \
    if (!(cond))                                                                                 \
      throw ::zun::CheckFailedException(::zun::network_services::secure_logic::kSessionSource, \
                                        __LINE__);                                               \
  } while (0)
