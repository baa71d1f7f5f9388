/*
 * Starts a connection that shows a root locator to the peer, and fetches the peer's services in
 * return. GetRemoteService first gets a proxy of the peer's root from GetRemoteLocator, then asks
 * that proxy for the interface. Output pointers are cleared before the other arguments are
 * checked, so a refused call leaves null in them.
 */
#include "host/remote/side.h"

#include <utility>

#include "zun/remoting/remote_connection.h"
#include "zun/rtl/interface_ptr.h"

namespace zunhost::remote {

namespace results = zun::results;
using zun::result_t;

result_t StartSide(zun::IServiceLocator* root, transport::SeqPacketSocket socket,
                   transport::Connection** connection,
                   const transport::ConnectionOptions& options) noexcept {
  if (connection) *connection = nullptr;
  if (!root || !connection) return results::kInvalidArgument;
  return transport::Connection::Create(std::move(socket), root, options, connection);
}

result_t GetRemoteLocator(transport::Connection* connection,
                          zun::IServiceLocator** locator) noexcept {
  if (!locator) return results::kInvalidArgument;
  *locator = nullptr;
  if (!connection) return results::kInvalidArgument;
  void* made = nullptr;
  const result_t r = connection->CreateProxy(zun::remoting::kServiceLocatorHandle, connection,
                                             zun::IServiceLocator::kIid, &made);
  if (zun::Failed(r)) return r;
  // Success without a proxy becomes a failure, so a caller that sees kOk can use the locator
  // without a null check.
  if (!made) return results::kNoInterface;
  *locator = static_cast<zun::IServiceLocator*>(made);
  return results::kOk;
}

result_t GetRemoteService(transport::Connection* connection, zun::iid_t iid, void** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  // The locator proxy serves this one call and is released on return. A null connection is refused
  // inside GetRemoteLocator.
  zun::InterfacePtr<zun::IServiceLocator> locator;
  if (result_t r = GetRemoteLocator(connection, locator.Out()); zun::Failed(r)) return r;
  return locator->GetInterface(iid, 0, out);
}

}  // namespace zunhost::remote
