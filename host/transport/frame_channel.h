// Frames over a seqpacket socket: sending splits a payload into messages
// and keeps them together; reading puts them back together and refuses
// anything that breaks the layout of frame.h.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "host/transport/frame.h"
#include "host/transport/socket.h"
#include "zun/remoting/remote_connection.h"

namespace zunhost::transport {

struct Frame {
  FrameHeader header;
  zun::remoting::ByteVector payload;
};

class FrameChannel {
 public:
  FrameChannel(SeqPacketSocket socket, std::uint32_t max_payload);
  FrameChannel(const FrameChannel&) = delete;
  FrameChannel& operator=(const FrameChannel&) = delete;

  // Sends `header` (its payload size is taken from `size`) and `size`
  // payload bytes. Any thread; the messages of one frame are never
  // interleaved with another's. 0, or the socket's failure (kPeerGone once
  // the channel is down). A payload above the limit is a caller's error:
  // 0x8000005c, nothing sent.
  zun::result_t Send(FrameHeader header, const std::uint8_t* payload, std::uint32_t size) noexcept;

  enum class ReadStatus { kFrame, kNothing, kEnd, kViolation };
  // The thread whose read turn it is (read_turn.h) only: blocks for the
  // next whole frame; with `wait` false answers kNothing at once when no
  // frame has begun to arrive (one that has is read whole). kEnd when the
  // stream ended; kViolation (with `*error` and the stream to be dropped)
  // when the peer broke the framing or the payload could not be allocated.
  ReadStatus Read(Frame* frame, FrameError* error, bool wait = true) noexcept;
  // Blocks until a Read would find a message or the end of the stream, or
  // while muted until the stream ends; may return early.
  void WaitReadable() const noexcept { watch_.Wait(); }
  // The thread whose read turn it is only, around its own reads: the
  // arriving frames do not wake the threads in WaitReadable, so that a
  // caller's reply wakes that caller alone. Unmuted before the turn is
  // given back; a failure to unmute ends the stream (Shutdown), for the
  // waiters might otherwise sleep through every later frame.
  void MuteWaiters() noexcept { watch_.Mute(); }
  void UnmuteWaiters() noexcept;

  // Wakes the reader (Read answers kEnd) and makes every later Send fail.
  // Any thread, before or after Close.
  void Shutdown() noexcept;
  // Closes the descriptor; only once no thread reads or waits to read any
  // more. Senders are kept out by the send lock and fail afterwards.
  void Close() noexcept;

  std::uint32_t max_payload() const noexcept { return max_payload_; }

 private:
  SeqPacketSocket socket_;
  ReadinessWatch watch_;
  const std::uint32_t max_payload_;
  std::mutex send_lock_;
  // Keeps Shutdown off a descriptor Close has given back (a sender blocked
  // under the send lock must still be woken by Shutdown).
  std::mutex end_lock_;
  std::vector<std::uint8_t> buffer_;  // the reader's
};

}  // namespace zunhost::transport
