/*
 * Wraps the system calls of a connected Unix socket in result codes and lets threads wait until it
 * can be read. A SeqPacketSocket owns its descriptor and leaves -1 behind when it hands it on. A
 * ReadinessWatch borrows that descriptor and owns just the epoll instance built over it, so
 * closing the watch leaves the socket open.
 */
#include "host/transport/socket.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "host/transport/transport_codes.h"
#include "platform/errors/win32_error.h"
#include "zun/rtl/win32_result.h"

namespace zunhost::transport {

namespace {

// Four errno values that mean the link is finished fold into kPeerGone, so callers compare against
// one code. The value is passed in at the failing call, before another call can overwrite errno.
zun::result_t FromErrno(int error) noexcept {
  switch (error) {
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
    case ESHUTDOWN:
      return codes::kPeerGone;
    case EMSGSIZE:
      return zun::results::kInvalidSize;
    default:
      return zun::ResultFromWin32Error(zun::platform::Win32ErrorFromErrno(error));
  }
}

}  // namespace

SeqPacketSocket::SeqPacketSocket(SeqPacketSocket&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

SeqPacketSocket& SeqPacketSocket::operator=(SeqPacketSocket&& o) noexcept {
  // Assigning a socket to itself must not reach Close, which would close the descriptor it is
  // meant to keep.
  if (this != &o) {
    Close();
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

zun::result_t SeqPacketSocket::Pair(SeqPacketSocket* a, SeqPacketSocket* b) noexcept {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return FromErrno(errno);
  *a = SeqPacketSocket(fds[0]);
  *b = SeqPacketSocket(fds[1]);
  return zun::results::kOk;
}

int SeqPacketSocket::Release() noexcept { return std::exchange(fd_, -1); }

zun::result_t SeqPacketSocket::Send(const void* first, std::size_t first_size, const void* second,
                                    std::size_t second_size) noexcept {
  iovec pieces[2] = {{const_cast<void*>(first), first_size},
                     {const_cast<void*>(second), second_size}};
  msghdr message{};
  message.msg_iov = pieces;
  message.msg_iovlen = second_size ? 2 : 1;
  for (;;) {
    // A seqpacket message is sent whole or not at all: no partial writes.
    if (::sendmsg(fd_, &message, MSG_NOSIGNAL) >= 0) return zun::results::kOk;
    // The signal came before the message was queued, so trying again cannot send it twice.
    if (errno != EINTR) return FromErrno(errno);
  }
}

zun::result_t SeqPacketSocket::Receive(void* buffer, std::size_t capacity, std::size_t* size,
                                       bool wait) noexcept {
  *size = 0;
  iovec piece{buffer, capacity};
  msghdr message{};
  message.msg_iov = &piece;
  message.msg_iovlen = 1;
  for (;;) {
    // MSG_DONTWAIT applies to this one call; the descriptor stays blocking, which Send relies on
    // to wait for room in the peer's queue.
    const ssize_t got = ::recvmsg(fd_, &message, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
    if (got < 0) {
      if (errno == EINTR) continue;
      if (!wait && (errno == EAGAIN || errno == EWOULDBLOCK)) return zun::results::kFalse;
      return FromErrno(errno);
    }
    if (got == 0) return codes::kPeerGone;
    *size = static_cast<std::size_t>(got);
    // The kernel drops what did not fit and says so: a frame is never
    // taken for shorter than it was.
    if (message.msg_flags & MSG_TRUNC) return zun::results::kInvalidSize;
    return zun::results::kOk;
  }
}

void ReadinessWatch::Open(int fd) noexcept {
  Close();
  fd_ = fd;
  const int epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd < 0) return;
  epoll_event event{};
  event.events = EPOLLIN;
  if (::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &event) != 0) {
    ::close(epoll_fd);
    return;
  }
  // Stored only after the socket was added, so a non-negative epoll_fd_ means there is a
  // registration for Wait, Mute and Unmute to work on.
  epoll_fd_ = epoll_fd;
}

void ReadinessWatch::Wait() const noexcept {
  if (epoll_fd_ < 0) {
    pollfd entry{fd_, POLLIN, 0};
    while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
    }
    return;
  }
  epoll_event event;
  while (::epoll_wait(epoll_fd_, &event, 1, -1) < 0 && errno == EINTR) {
  }
}

void ReadinessWatch::Mute() noexcept {
  if (epoll_fd_ < 0) return;
  // No events asked for: the kernel still reports a hang-up or an error.
  epoll_event event{};
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd_, &event);
}

bool ReadinessWatch::Unmute() noexcept {
  // Without an epoll instance Mute changed nothing, so there is nothing to restore.
  if (epoll_fd_ < 0) return true;
  epoll_event event{};
  event.events = EPOLLIN;
  // Looks at the socket as it changes the events: a message already there
  // wakes a waiter now.
  return ::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd_, &event) == 0;
}

void ReadinessWatch::Close() noexcept {
  if (epoll_fd_ >= 0) ::close(std::exchange(epoll_fd_, -1));
  fd_ = -1;
}

void SeqPacketSocket::Shutdown() noexcept {
  // The descriptor number stays taken, so a thread still inside recvmsg cannot end up on an
  // unrelated file that reused it.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void SeqPacketSocket::Close() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

zun::result_t SeqPacketSocket::PeerUid(std::uint32_t* uid) const noexcept {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // The kernel recorded these credentials when the sockets were connected: after socketpair and
  // fork they name the user who made the pair.
  if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
    return FromErrno(errno);
  *uid = credentials.uid;
  return zun::results::kOk;
}

std::uint32_t EffectiveUid() noexcept { return ::geteuid(); }

}  // namespace zunhost::transport
