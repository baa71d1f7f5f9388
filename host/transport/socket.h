// A connected AF_UNIX SOCK_SEQPACKET socket: the one channel between two
// processes. Each Send is one message and each Receive gets exactly one, so
// message boundaries survive. This file and listener.h are the only places
// of the transport that make socket calls.
//
// Failures are result codes: kPeerGone (0x80000059) when the other end has
// closed, died or was shut down; other errno values through the platform's
// Win32 table (ResultFromWin32Error). No call raises SIGPIPE.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zun/rtl/result.h"

namespace zunhost::transport {

class SeqPacketSocket {
 public:
  SeqPacketSocket() noexcept = default;
  // Takes over `fd` (closed by the destructor); -1 gives an empty socket.
  explicit SeqPacketSocket(int fd) noexcept : fd_(fd) {}
  ~SeqPacketSocket() { Close(); }
  SeqPacketSocket(SeqPacketSocket&& o) noexcept;
  SeqPacketSocket& operator=(SeqPacketSocket&& o) noexcept;
  SeqPacketSocket(const SeqPacketSocket&) = delete;
  SeqPacketSocket& operator=(const SeqPacketSocket&) = delete;

  // Two connected ends (close-on-exec): 0, or the failure of socketpair.
  static zun::result_t Pair(SeqPacketSocket* a, SeqPacketSocket* b) noexcept;

  bool valid() const noexcept { return fd_ >= 0; }
  int fd() const noexcept { return fd_; }
  // Hands the descriptor to the caller; the socket is empty afterwards.
  int Release() noexcept;

  // Sends one message made of `first` followed by `second` (either may be
  // empty). Blocks while the peer's queue is full. 0; kPeerGone when the
  // peer is gone or the socket was shut down; 0x8000005c when the message
  // is larger than the socket can carry in one piece. Several threads may
  // send at once; each message arrives whole.
  zun::result_t Send(const void* first, std::size_t first_size, const void* second,
                     std::size_t second_size) noexcept;

  // Blocks for the next message and copies it into `buffer`. 0 with
  // `*size` set; kPeerGone at the end of the stream (orderly close, reset or
  // shutdown; a zero-length message reads the same); 0x8000005c when the
  // message was larger than `capacity` (its rest is discarded, `*size` is
  // `capacity`). One reader at a time. With `wait` false it does not block:
  // 1 (results::kFalse) with `*size` 0 when no message is there.
  zun::result_t Receive(void* buffer, std::size_t capacity, std::size_t* size,
                        bool wait = true) noexcept;

  // Ends both directions: a blocked Receive returns kPeerGone, later Sends
  // fail, and the peer sees the end of the stream. The descriptor stays open.
  void Shutdown() noexcept;
  void Close() noexcept;

  // The user id of the process at the other end (SO_PEERCRED): 0 or the
  // failure of getsockopt.
  zun::result_t PeerUid(std::uint32_t* uid) const noexcept;

 private:
  int fd_ = -1;
};

// The readiness of one socket for the threads that wait to read it, which
// the thread reading it now can mute: a caller blocked in Receive for its
// own reply is then the only thread its reply wakes. The end of the stream
// (shutdown, the peer's close) wakes the waiters muted or not.
//
// Built on an epoll instance of its own; without one (it could not be made)
// waiting polls the socket and muting does nothing.
class ReadinessWatch {
 public:
  ReadinessWatch() noexcept = default;
  ~ReadinessWatch() { Close(); }
  ReadinessWatch(const ReadinessWatch&) = delete;
  ReadinessWatch& operator=(const ReadinessWatch&) = delete;

  // Watches `fd`, which outlives the watch or its Close.
  void Open(int fd) noexcept;
  // Blocks until a Receive would find a message or the end of the stream,
  // or, while muted, until the stream ends (or the watch is unmuted with a
  // message there). May return early: the caller looks again.
  void Wait() const noexcept;
  // Waiters are not woken by arriving messages until Unmute.
  void Mute() noexcept;
  // Waiters hear messages again, and one that is there already wakes them.
  // False if that failed (a descriptor gone): waiters may then sleep
  // through messages, so the caller must end the stream.
  bool Unmute() noexcept;
  // Only once no thread waits any more.
  void Close() noexcept;

 private:
  int fd_ = -1;
  int epoll_fd_ = -1;
};

// The effective user id of this process.
std::uint32_t EffectiveUid() noexcept;

}  // namespace zunhost::transport
