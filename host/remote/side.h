// One process's side of a remoting connection, and the road to what the
// other side offers:
//
//   Connection* connection = nullptr;
//   StartSide(root, std::move(socket), &connection);
//   IScheduler* scheduler = nullptr;
//   GetRemoteService(connection, &scheduler);   // the peer root's scheduler
//   ...
//   scheduler->Release();
//   connection->Close();
//   connection->Release();
//
// The root's registry must carry the module's proxy/stub factory table
// before the side starts (RegisterProxyStubTable): the connection registers
// the root's stub (handle 1) through it at once and makes every later proxy
// and stub through it.
#pragma once

#include "host/transport/connection.h"
#include "host/transport/socket.h"
#include "zun/rtl/iobject.h"

namespace zunhost::remote {

// Starts a connection over `socket` (taken over whatever the outcome) whose
// peer reaches `root` under handle 1. 0 with `*connection` holding one
// reference; otherwise what Connection::Create answers (0x80000046 for a
// null argument or an empty socket; 0x8000004c when the registry has no
// factory for the service locator).
zun::result_t StartSide(zun::IServiceLocator* root, transport::SeqPacketSocket socket,
                        transport::Connection** connection,
                        const transport::ConnectionOptions& options = {}) noexcept;

// The proxy of the peer's root locator (handle 1), with one reference. 0;
// 0x80000046 for a null argument; the failure of the connection or of the
// proxy's making.
zun::result_t GetRemoteLocator(transport::Connection* connection,
                               zun::IServiceLocator** locator) noexcept;

// The peer's service `iid` through its root locator: a proxy with one
// reference. 0; the remote GetInterface's own failure (for example
// 0x80000001 for an id the peer does not offer); a remoting failure
// (0x80020224 when the call could not be carried out, 0x80020226 when the
// reply was of no use).
zun::result_t GetRemoteService(transport::Connection* connection, zun::iid_t iid,
                               void** out) noexcept;

template <zun::Interface I>
zun::result_t GetRemoteService(transport::Connection* connection, I** out) noexcept {
  return GetRemoteService(connection, I::kIid, reinterpret_cast<void**>(out));
}

}  // namespace zunhost::remote
