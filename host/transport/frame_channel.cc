#include "host/transport/frame_channel.h"

#include <algorithm>
#include <new>
#include <utility>

#include "host/transport/transport_codes.h"

namespace zunhost::transport {

FrameChannel::FrameChannel(SeqPacketSocket socket, std::uint32_t max_payload)
    : socket_(std::move(socket)), max_payload_(max_payload), buffer_(kMaxMessageSize) {
  watch_.Open(socket_.fd());
}

void FrameChannel::UnmuteWaiters() noexcept {
  if (!watch_.Unmute()) Shutdown();
}

zun::result_t FrameChannel::Send(FrameHeader header, const std::uint8_t* payload,
                                 std::uint32_t size) noexcept {
  if (size > max_payload_) return zun::results::kInvalidSize;
  header.payload_size = size;
  std::uint8_t head[kHeaderSize];
  EncodeHeader(header, head);
  std::size_t sent = std::min<std::size_t>(size, kMaxMessageSize - kHeaderSize);

  std::lock_guard guard(send_lock_);
  if (!socket_.valid()) return codes::kPeerGone;
  if (zun::result_t r = socket_.Send(head, sizeof head, payload, sent); zun::Failed(r)) return r;
  if (sent == size) return zun::results::kOk;
  std::uint8_t more[kContinuationHeaderSize];
  EncodeContinuation(header.call_id, more);
  while (sent < size) {
    const std::size_t piece =
        std::min<std::size_t>(size - sent, kMaxMessageSize - kContinuationHeaderSize);
    if (zun::result_t r = socket_.Send(more, sizeof more, payload + sent, piece); zun::Failed(r))
      return r;
    sent += piece;
  }
  return zun::results::kOk;
}

FrameChannel::ReadStatus FrameChannel::Read(Frame* frame, FrameError* error, bool wait) noexcept {
  *error = FrameError::kNone;
  std::size_t size = 0;
  zun::result_t r = socket_.Receive(buffer_.data(), buffer_.size(), &size, wait);
  if (r == zun::results::kFalse) return ReadStatus::kNothing;
  if (r == zun::results::kInvalidSize) {
    *error = FrameError::kTooLarge;
    return ReadStatus::kViolation;
  }
  if (zun::Failed(r)) return ReadStatus::kEnd;

  *error = DecodeHeader(buffer_.data(), size, max_payload_, &frame->header);
  if (*error != FrameError::kNone) return ReadStatus::kViolation;
  const std::uint32_t total = frame->header.payload_size;
  try {
    // Sized from a checked header: at most the limit.
    frame->payload.resize(total);
  } catch (const std::bad_alloc&) {
    *error = FrameError::kTooLarge;
    return ReadStatus::kViolation;
  }
  std::size_t have = size - kHeaderSize;
  std::copy_n(buffer_.data() + kHeaderSize, have, frame->payload.data());
  while (have < total) {
    r = socket_.Receive(buffer_.data(), buffer_.size(), &size);
    if (r == zun::results::kInvalidSize) {
      *error = FrameError::kTooLarge;
      return ReadStatus::kViolation;
    }
    if (zun::Failed(r)) return ReadStatus::kEnd;
    *error = DecodeContinuation(buffer_.data(), size, frame->header.call_id, total - have);
    if (*error != FrameError::kNone) return ReadStatus::kViolation;
    const std::size_t bytes = size - kContinuationHeaderSize;
    std::copy_n(buffer_.data() + kContinuationHeaderSize, bytes, frame->payload.data() + have);
    have += bytes;
  }
  return ReadStatus::kFrame;
}

void FrameChannel::Shutdown() noexcept {
  std::lock_guard guard(end_lock_);
  socket_.Shutdown();
}

void FrameChannel::Close() noexcept {
  std::lock_guard guard(send_lock_);
  std::lock_guard end(end_lock_);
  watch_.Close();
  socket_.Close();
}

}  // namespace zunhost::transport
