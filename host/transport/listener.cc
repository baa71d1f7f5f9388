#include "host/transport/listener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/transport/transport_codes.h"
#include "platform/errors/win32_error.h"
#include "zun/rtl/win32_result.h"

namespace zunhost::transport {

namespace {

zun::result_t FromErrno(int error) noexcept {
  return zun::ResultFromWin32Error(zun::platform::Win32ErrorFromErrno(error));
}

// The directory must keep every other user out: ours, real, mode 0700 or
// tighter.
zun::result_t MakePrivateDirectory(const std::string& directory) noexcept {
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return FromErrno(errno);
  struct stat info {};
  if (::lstat(directory.c_str(), &info) != 0) return FromErrno(errno);
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
    return zun::results::kAccessDenied;
  return zun::results::kOk;
}

bool FillAddress(const std::string& path, sockaddr_un* address) noexcept {
  *address = {};
  address->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

zun::result_t CheckPeerUid(const SeqPacketSocket& socket, std::uint32_t uid) noexcept {
  std::uint32_t peer = 0;
  if (zun::result_t r = socket.PeerUid(&peer); zun::Failed(r)) return r;
  return peer == uid ? zun::results::kOk : zun::results::kAccessDenied;
}

zun::result_t Listener::Open(const std::string& directory, const std::string& name) noexcept {
  Close();
  if (directory.empty() || name.empty() || name.find('/') != std::string::npos || name == "." ||
      name == "..")
    return zun::results::kInvalidArgument;
  std::string path;
  sockaddr_un address;
  try {
    path = directory + "/" + name;
  } catch (...) {
    return zun::results::kOutOfMemory;
  }
  if (!FillAddress(path, &address)) return zun::results::kInvalidPathName;
  if (zun::result_t r = MakePrivateDirectory(directory); zun::Failed(r)) return r;

  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    // Only a socket left behind by an earlier listener may be replaced.
    if (!S_ISSOCK(info.st_mode)) return zun::results::kAlreadyExists;
    if (::unlink(path.c_str()) != 0) return FromErrno(errno);
  }
  SeqPacketSocket socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return FromErrno(errno);
  if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return FromErrno(errno);
  if (::listen(socket.fd(), 16) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    return FromErrno(error);
  }
  socket_ = std::move(socket);
  path_ = std::move(path);
  return zun::results::kOk;
}

zun::result_t Listener::Accept(SeqPacketSocket* out) noexcept {
  for (;;) {
    SeqPacketSocket peer(::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!peer.valid()) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // A listener that was shut down answers EINVAL.
      if (errno == EINVAL || errno == EBADF) return codes::kPeerGone;
      return FromErrno(errno);
    }
    if (zun::result_t r = CheckPeerUid(peer, EffectiveUid()); zun::Failed(r)) return r;
    *out = std::move(peer);
    return zun::results::kOk;
  }
}

void Listener::Shutdown() noexcept { socket_.Shutdown(); }

void Listener::Close() noexcept {
  if (!socket_.valid()) return;
  socket_.Close();
  ::unlink(path_.c_str());
  path_.clear();
}

zun::result_t ConnectSeqPacket(const std::string& path, SeqPacketSocket* out) noexcept {
  sockaddr_un address;
  if (!FillAddress(path, &address)) return zun::results::kInvalidPathName;
  SeqPacketSocket socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return FromErrno(errno);
  while (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno == EINTR) continue;
    if (errno == EISCONN) break;  // the interrupted attempt went through
    // ECONNREFUSED: a socket file whose listener is gone.
    return errno == ECONNREFUSED ? zun::results::kFileNotFound : FromErrno(errno);
  }
  if (zun::result_t r = CheckPeerUid(socket, EffectiveUid()); zun::Failed(r)) return r;
  *out = std::move(socket);
  return zun::results::kOk;
}

}  // namespace zunhost::transport
