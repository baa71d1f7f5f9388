// The result codes the transport answers of its own.
//
// The remoting core passes codes of facility 0x0002 to its callers unchanged
// and turns every other failure of SendReceive into 0x80020224. A connection
// that ends is therefore reported with codes of another facility, so that a
// proxy's caller sees the core's "call could not be carried out".
#pragma once

#include "zun/rtl/result.h"

namespace zunhost::transport::codes {

// The peer closed its end, died, or sent bytes that break the framing.
inline constexpr zun::result_t kPeerGone = zun::results::kMediaError;  // 0x80000059
// Close() ran on this side.
inline constexpr zun::result_t kClosed = zun::results::kInvalidState;  // 0x8000006a
// A request named a handle that the receiving side does not hold.
inline constexpr zun::result_t kUnknownHandle = zun::results::kInvalidHandle;  // 0x80010101
// The core's "call could not be carried out", answered by the transport
// where the caller should see it unchanged.
inline constexpr zun::result_t kCallNotCarried = zun::ResultCode(0x80020224);
// A request whose bytes exceed the frame limit is refused before sending.
inline constexpr zun::result_t kRequestTooLarge = kCallNotCarried;
// A stub that threw (a host's own; the module's never do).
inline constexpr zun::result_t kStubThrew = kCallNotCarried;
// The stub's reply exceeded the frame limit: the call fails with this code.
inline constexpr zun::result_t kReplyTooLarge = zun::ResultCode(0x80020226);
// A request could not be handed to a worker (no thread could be started).
inline constexpr zun::result_t kNoWorker = zun::results::kInsufficientResources;

}  // namespace zunhost::transport::codes
