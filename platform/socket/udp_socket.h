// UDP sockets over IPv4 (the Windows Sockets calls of the DNS client), and one
// wait over several of them.
//
// A socket is non-blocking and close-on-exec. Connect() fixes the one peer:
// the kernel then drops datagrams from any other address or port, and the
// socket has a random ephemeral source port. Failures answer Windows Sockets
// numbers (socket_error.h); a receive that finds no datagram answers 997, as
// a pending overlapped receive does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zun::platform {

class UdpSocket {
 public:
  UdpSocket() noexcept = default;
  ~UdpSocket() { Close(); }
  UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // 0, or the error of socket() (10024 when out of descriptors). Closes a
  // socket that was open.
  std::uint32_t Open() noexcept;
  bool is_open() const noexcept { return fd_ >= 0; }
  bool connected() const noexcept { return connected_; }

  // 0; 10022 for a text that is no dotted IPv4 address or a closed socket;
  // else the error of connect() (10051 without a route).
  std::uint32_t Connect(const char* ipv4_address, std::uint16_t port) noexcept;

  // Sends one datagram to the connected peer: 0 or the error (10054 when
  // the peer's port refused an earlier datagram).
  std::uint32_t Send(const void* data, std::size_t length) noexcept;

  // Takes one datagram without waiting: 0 and its length in `received` (a
  // longer datagram is cut to `capacity`); 997 when none is waiting; 10054
  // when the peer's port is closed (ICMP port unreachable); else the error.
  std::uint32_t Receive(void* buffer, std::size_t capacity, std::size_t& received) noexcept;

  // Ends the socket and whatever would still arrive on it. Idempotent.
  void Close() noexcept;

 private:
  friend std::uint32_t WaitForDatagram(std::span<UdpSocket* const>, std::uint32_t,
                                       std::size_t&) noexcept;
  int fd_ = -1;
  bool connected_ = false;
};

// What WaitForDatagram answers besides 0.
inline constexpr std::uint32_t kWaitTimedOut = 258;  // WAIT_TIMEOUT

// Waits at most `timeout_ms` until one of `sockets` has a datagram or an
// error to report. Null entries and closed sockets are not waited on. 0 and
// the entry's index in `index`; kWaitTimedOut when the time ran out (also at
// once when there is nothing to wait on); else the error of the wait.
std::uint32_t WaitForDatagram(std::span<UdpSocket* const> sockets, std::uint32_t timeout_ms,
                              std::size_t& index) noexcept;

}  // namespace zun::platform
