// Keeps the socket library started for the life of its holder. Linux
// sockets need no start-up or clean-up, so the member is empty and its
// construction cannot fail.
#pragma once

namespace zun::network_services {

class SocketLibraryInitializer {
 public:
  SocketLibraryInitializer() noexcept = default;
  SocketLibraryInitializer(const SocketLibraryInitializer&) = delete;
  SocketLibraryInitializer& operator=(const SocketLibraryInitializer&) = delete;
};

}  // namespace zun::network_services
