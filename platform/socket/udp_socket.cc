/*
 * Wraps non-blocking IPv4 datagram sockets and turns the errno of a failed system call into a
 * Windows Sockets number. Open makes the descriptor, Connect fixes its peer, and Send and Receive
 * then use it without waiting. WaitForDatagram polls several sockets and names a ready one by its
 * index in the caller's span; the datagram itself stays queued for Receive.
 */
#include "platform/socket/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/errors/socket_error.h"

namespace zun::platform {
namespace {

std::uint32_t LastSocketError() noexcept { return SocketErrorFromErrno(errno); }

}  // namespace

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    connected_ = other.connected_;
    // The descriptor now has one owner; otherwise the destructor of `other` would close it under
    // this object.
    other.fd_ = -1;
    other.connected_ = false;
  }
  return *this;
}

std::uint32_t UdpSocket::Open() noexcept {
  Close();
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  return fd_ < 0 ? LastSocketError() : 0;
}

std::uint32_t UdpSocket::Connect(const char* ipv4_address, std::uint16_t port) noexcept {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  // inet_pton answers 0 for unreadable text without setting errno, so the error is given here
  // directly.
  if (fd_ < 0 || !ipv4_address || inet_pton(AF_INET, ipv4_address, &peer.sin_addr) != 1)
    return kWsaInvalidArgument;
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0)
    return LastSocketError();
  connected_ = true;
  return 0;
}

std::uint32_t UdpSocket::Send(const void* data, std::size_t length) noexcept {
  if (fd_ < 0) return kWsaNotSocket;
  for (;;) {
    // A datagram is sent whole or not at all, so there is no remainder to send again.
    if (::send(fd_, data, length, MSG_NOSIGNAL) >= 0) return 0;
    if (errno != EINTR) return LastSocketError();
  }
}

std::uint32_t UdpSocket::Receive(void* buffer, std::size_t capacity,
                                 std::size_t& received) noexcept {
  received = 0;
  if (fd_ < 0) return kWsaNotSocket;
  for (;;) {
    const ssize_t got = ::recv(fd_, buffer, capacity, 0);
    // Zero is a success too: an empty datagram, not an end of stream.
    if (got >= 0) {
      received = static_cast<std::size_t>(got);
      return 0;
    }
    if (errno != EINTR) return LastSocketError();
  }
}

void UdpSocket::Close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connected_ = false;
}

std::uint32_t WaitForDatagram(std::span<UdpSocket* const> sockets, std::uint32_t timeout_ms,
                              std::size_t& index) noexcept {
  index = 0;
  // The DNS client waits on at most 64 sockets; more are not waited on.
  constexpr std::size_t kMaxSockets = 64;
  pollfd fds[kMaxSockets];
  std::size_t owners[kMaxSockets];
  nfds_t count = 0;
  for (std::size_t i = 0; i < sockets.size() && count < kMaxSockets; ++i) {
    if (!sockets[i] || sockets[i]->fd_ < 0) continue;
    fds[count] = pollfd{sockets[i]->fd_, POLLIN, 0};
    // Skipped entries shift the positions: for {null, A, closed, B} owners is {1, 3}, so B, polled
    // second, is answered as 3.
    owners[count++] = i;
  }
  if (count == 0) return kWaitTimedOut;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // poll takes a signed int and waits without end on a negative one, so larger values are capped.
  int left = static_cast<int>(timeout_ms > 0x7FFFFFFFu ? 0x7FFFFFFFu : timeout_ms);
  for (;;) {
    const int ready = ::poll(fds, count, left);
    if (ready > 0) break;
    if (ready == 0) return kWaitTimedOut;
    if (errno != EINTR) return LastSocketError();
    // A signal cut the wait short: wait for the rest of the time.
    const auto rest = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    // The rest is rounded up, so 0.4 ms left waits 1 ms more instead of ending early.
    if (rest <= 0) return kWaitTimedOut;
    left = static_cast<int>(rest);
  }
  // With several ready, the lowest index wins; the others wake the next call.
  for (nfds_t i = 0; i < count; ++i) {
    // An error (POLLERR: an ICMP report) also wakes the wait; the receive
    // then answers it.
    if (fds[i].revents != 0) {
      index = owners[i];
      return 0;
    }
  }
  return kWaitTimedOut;
}

}  // namespace zun::platform
