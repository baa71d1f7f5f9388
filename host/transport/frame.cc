/*
 * Turns frame headers into bytes and back, and checks what arrives before it is used. A full
 * header opens a frame; a shorter continuation header precedes further payload bytes of the same
 * call. Integers go out lowest byte first, one byte at a time, so neither the host's byte order
 * nor alignment matters. The functions share no state: the caller passes in the payload limit, the
 * call id and the bytes still due.
 */
#include "host/transport/frame.h"

namespace zunhost::transport {

namespace {

// 0x1234 is stored as 34 12.
void Put16(std::uint8_t* p, std::uint16_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(std::uint8_t* p, std::uint64_t v) noexcept {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) noexcept {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Starts from the last byte, which is the highest: 78 56 34 12 gives 0x12345678.
std::uint32_t Get32(const std::uint8_t* p) noexcept {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
std::uint64_t Get64(const std::uint8_t* p) noexcept {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// What each kind allows of the fields it does not use. Taken field by field
// rather than as the structure, whose padding bytes are never written: a
// comparison the compiler merges across them would read undefined bytes.
bool FieldsFit(FrameKind kind, std::uint16_t method_id, zun::result_t result, std::uint64_t call_id,
               std::uint64_t handle, std::uint32_t payload_size) noexcept {
  switch (kind) {
    case FrameKind::kRequest:
      // Method id and payload size are left free: a request may be empty.
      return call_id != 0 && handle != 0 && result == 0;
    case FrameKind::kReply:
      // Together with the kError case this splits results by sign: a reply carries only success
      // codes, an error only failures, so the kind and the code cannot contradict each other.
      return call_id != 0 && handle == 0 && method_id == 0 && result >= 0;
    case FrameKind::kError:
      return call_id != 0 && handle == 0 && method_id == 0 && result < 0 && payload_size == 0;
    case FrameKind::kRelease:
      // No call waits for a release, hence call id 0.
      return call_id == 0 && handle != 0 && method_id == 0 && result == 0 && payload_size == 0;
    case FrameKind::kContinuation:
      break;
  }
  return false;
}

}  // namespace

const char* FrameErrorText(FrameError error) noexcept {
  switch (error) {
    case FrameError::kNone:
      return "no error";
    case FrameError::kTooShort:
      return "message shorter than its header";
    case FrameError::kBadVersion:
      return "unknown wire version";
    case FrameError::kBadKind:
      return "unexpected frame kind";
    case FrameError::kBadFields:
      return "header fields do not fit the frame kind";
    case FrameError::kTooLarge:
      return "payload larger than the frame limit";
    case FrameError::kExcessBytes:
      return "message carries more bytes than the frame declares";
  }
  // Reached only by a value outside the enumerators.
  return "unknown frame error";
}

// Fills bytes 0 to 31 without gaps; DecodeHeader reads the same offsets, so the two must change
// together. The array reference makes the compiler check the buffer's size.
void EncodeHeader(const FrameHeader& h, std::uint8_t (&out)[kHeaderSize]) noexcept {
  out[0] = kWireVersion;
  out[1] = static_cast<std::uint8_t>(h.kind);
  Put16(out + 2, h.method_id);
  // The cast keeps the bit pattern: 0x80000046 goes out as 46 00 00 80, and the decoder's cast
  // back makes it negative again.
  Put32(out + 4, static_cast<std::uint32_t>(h.result));
  Put64(out + 8, h.call_id);
  Put64(out + 16, h.handle);
  Put32(out + 24, h.payload_size);
  // Must stay zero, as DecodeHeader refuses a header with anything else here.
  Put32(out + 28, 0);
}

// Version, kind and call id sit at the same offsets as in a full header; the fields between them
// are zero, which DecodeContinuation insists on.
void EncodeContinuation(std::uint64_t call_id,
                        std::uint8_t (&out)[kContinuationHeaderSize]) noexcept {
  out[0] = kWireVersion;
  out[1] = static_cast<std::uint8_t>(FrameKind::kContinuation);
  Put16(out + 2, 0);
  Put32(out + 4, 0);
  Put64(out + 8, call_id);
}

FrameError DecodeHeader(const std::uint8_t* message, std::size_t size, std::uint32_t max_payload,
                        FrameHeader* out) noexcept {
  // Comes before any read of `message`, and keeps the subtraction further down from wrapping.
  if (size < kHeaderSize) return FrameError::kTooShort;
  if (message[0] != kWireVersion) return FrameError::kBadVersion;
  const std::uint8_t kind = message[1];
  // The range test relies on the kinds from kRequest to kRelease having adjacent values.
  if (kind < static_cast<std::uint8_t>(FrameKind::kRequest) ||
      kind > static_cast<std::uint8_t>(FrameKind::kRelease))
    return FrameError::kBadKind;
  const auto frame_kind = static_cast<FrameKind>(kind);
  const std::uint16_t method_id = Get16(message + 2);
  const auto result = static_cast<zun::result_t>(Get32(message + 4));
  const std::uint64_t call_id = Get64(message + 8);
  const std::uint64_t handle = Get64(message + 16);
  const std::uint32_t payload_size = Get32(message + 24);
  if (Get32(message + 28) != 0 ||
      !FieldsFit(frame_kind, method_id, result, call_id, handle, payload_size))
    return FrameError::kBadFields;
  if (payload_size > max_payload) return FrameError::kTooLarge;
  // Only an excess is an error. With payload_size 100, a message carrying 60 bytes after its
  // header passes and leaves 40 to come in continuations, while one carrying 101 is refused.
  if (size - kHeaderSize > payload_size) return FrameError::kExcessBytes;
  // Written only after every check has passed, so a failure leaves `*out` as it was.
  out->kind = frame_kind;
  out->method_id = method_id;
  out->result = result;
  out->call_id = call_id;
  out->handle = handle;
  out->payload_size = payload_size;
  return FrameError::kNone;
}

FrameError DecodeContinuation(const std::uint8_t* message, std::size_t size, std::uint64_t call_id,
                              std::size_t remaining) noexcept {
  if (size < kContinuationHeaderSize) return FrameError::kTooShort;
  if (message[0] != kWireVersion) return FrameError::kBadVersion;
  if (message[1] != static_cast<std::uint8_t>(FrameKind::kContinuation))
    return FrameError::kBadKind;
  // The call id must be that of the frame being put together, so pieces of two frames cannot mix.
  if (Get16(message + 2) != 0 || Get32(message + 4) != 0 || Get64(message + 8) != call_id)
    return FrameError::kBadFields;
  const std::size_t bytes = size - kContinuationHeaderSize;
  // An empty continuation would bring the frame no nearer to its end.
  if (bytes == 0) return FrameError::kTooShort;
  // With 40 bytes remaining, 40 complete the payload and 41 are refused. Subtracting the accepted
  // bytes from `remaining` is left to the caller.
  if (bytes > remaining) return FrameError::kExcessBytes;
  return FrameError::kNone;
}

}  // namespace zunhost::transport
