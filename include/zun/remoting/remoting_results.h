// The result codes of remoting and the rule by which a transport failure
// reaches the caller of a proxy.
#pragma once

#include <cstdint>

#include "zun/rtl/result.h"

namespace zun::remoting {

// The call could not be carried out: its arguments could not be marshalled
// or serialized, the transport failed, the remote method threw, or a special
// request was malformed.
inline constexpr result_t kCallFailed = ResultCode(0x80020224);
// The reply could not be used: too short, empty, not deserializable or not
// demarshallable, or no proxy could be made for a handle it carries.
inline constexpr result_t kReplyUnusable = ResultCode(0x80020226);

// Codes of facility 0x0002 (bits 16..30) are remoting's own.
constexpr bool IsRemotingResult(result_t r) noexcept {
  return (static_cast<std::uint32_t>(r) & 0x7FFF0000u) == 0x00020000u;
}

// What the caller sees of a failed SendReceive: the transport's own codes
// pass unchanged, any other failure is a call that could not be carried out.
constexpr result_t CallerResultOf(result_t transport_failure) noexcept {
  return IsRemotingResult(transport_failure) ? transport_failure : kCallFailed;
}

}  // namespace zun::remoting
