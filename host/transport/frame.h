// The transport's frames and their bytes.
//
// A frame is one request, reply, error or release. It travels as one
// seqpacket message, or, when its payload does not fit, as a first message
// followed directly by continuation messages (the sender holds the channel
// for the whole frame). Every field is little-endian and written byte by
// byte.
//
// First message: a 32-byte header, then up to kMaxMessageSize - 32 payload
// bytes.
//   0  u8   version (1)
//   1  u8   kind: 1 request, 2 reply, 3 error, 4 release
//   2  u16  method id (requests; 0 otherwise)
//   4  i32  result (reply: the stub's non-negative result; error: the
//           failure code; 0 otherwise)
//   8  u64  call id (request, reply, error; 0 for release)
//   16 u64  handle (request: the target; release: the handle given up;
//           0 otherwise)
//   24 u32  payload size: the whole frame's payload, at most the limit
//   28 u32  reserved, 0
// Continuation message: a 16-byte header, then 1 or more payload bytes.
//   0  u8   version (1)
//   1  u8   kind 5
//   2  u16  reserved, 0
//   4  u32  reserved, 0
//   8  u64  call id of the frame it continues
#pragma once

#include <cstddef>
#include <cstdint>

#include "zun/remoting/remote_connection.h"
#include "zun/rtl/result.h"

namespace zunhost::transport {

enum class FrameKind : std::uint8_t {
  kRequest = 1,
  kReply = 2,
  kError = 3,
  kRelease = 4,
  kContinuation = 5,
};

inline constexpr std::uint8_t kWireVersion = 1;
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kContinuationHeaderSize = 16;
// The largest message either side sends; it fits the default socket buffer.
inline constexpr std::size_t kMaxMessageSize = 64 * 1024;
inline constexpr std::uint32_t kDefaultMaxPayload = 16u << 20;

struct FrameHeader {
  FrameKind kind = FrameKind::kRequest;
  std::uint16_t method_id = 0;
  zun::result_t result = 0;
  std::uint64_t call_id = 0;
  zun::remoting::ObjectHandle handle = 0;
  std::uint32_t payload_size = 0;
};

enum class FrameError {
  kNone,
  kTooShort,  // fewer bytes than the header
  kBadVersion,
  kBadKind,      // unknown kind, or a continuation where a frame must start
  kBadFields,    // a field that the kind does not allow (see the layout)
  kTooLarge,     // payload size above the limit
  kExcessBytes,  // more payload in the message than the frame declares
};

const char* FrameErrorText(FrameError error) noexcept;

void EncodeHeader(const FrameHeader& header, std::uint8_t (&out)[kHeaderSize]) noexcept;
void EncodeContinuation(std::uint64_t call_id,
                        std::uint8_t (&out)[kContinuationHeaderSize]) noexcept;

// Decodes the first message of a frame (`size` bytes at `message`): checks
// the length before reading a field, then every field against its kind.
FrameError DecodeHeader(const std::uint8_t* message, std::size_t size, std::uint32_t max_payload,
                        FrameHeader* out) noexcept;

// Decodes a continuation message of the frame `call_id` that still lacks
// `remaining` bytes; it must carry between 1 and `remaining` of them.
FrameError DecodeContinuation(const std::uint8_t* message, std::size_t size, std::uint64_t call_id,
                              std::size_t remaining) noexcept;

}  // namespace zunhost::transport
