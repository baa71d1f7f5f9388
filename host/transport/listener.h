// A listening seqpacket socket for processes that are not parent and child:
// it lives in a private directory (owned by this user, mode 0700), and every
// accepted peer must run as the same user (SO_PEERCRED). The directory keeps
// other users from connecting at all; the credential check holds even when
// someone loosened its mode.
#pragma once

#include <cstdint>
#include <string>

#include "host/transport/socket.h"
#include "zun/rtl/result.h"

namespace zunhost::transport {

class Listener {
 public:
  Listener() noexcept = default;
  ~Listener() { Close(); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Listens on `directory`/`name`. The directory is made with mode 0700
  // when it is missing (its parent must exist); an existing one must be a
  // real directory (not a symbolic link) owned by this user with no access
  // for group and others, else 0x80000045. A stale socket of that name is
  // replaced; any other file there answers 0x80010105. `name` must be a
  // plain file name (0x80000046 otherwise) and the whole path must fit a
  // socket address (0x80010109 otherwise).
  zun::result_t Open(const std::string& directory, const std::string& name) noexcept;

  // Waits for the next peer. 0 with `*out` connected; 0x80000045 when the
  // peer runs as another user (the peer is dropped, the listener stays
  // usable); kPeerGone once the listener was shut down.
  zun::result_t Accept(SeqPacketSocket* out) noexcept;

  // Wakes a blocked Accept; later ones fail. The socket file stays.
  void Shutdown() noexcept;
  // Stops listening and removes the socket file.
  void Close() noexcept;

  const std::string& path() const noexcept { return path_; }

 private:
  SeqPacketSocket socket_;
  std::string path_;
};

// Connects to the listener at `path` and checks that it runs as this user
// (0x80000045 otherwise). 0, or the failure of connect (0x80010102 when
// nothing is there).
zun::result_t ConnectSeqPacket(const std::string& path, SeqPacketSocket* out) noexcept;

// 0 when the peer of `socket` runs as `uid`; 0x80000045 when it does not,
// or the failure of the credential query.
zun::result_t CheckPeerUid(const SeqPacketSocket& socket, std::uint32_t uid) noexcept;

}  // namespace zunhost::transport
