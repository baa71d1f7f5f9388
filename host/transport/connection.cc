/*
 * Puts the public face of a connection over a shared ConnectionCore, which does the work. Create
 * checks the arguments, builds the core and its shell, then lets Open start the threads. The other
 * methods forward to the core, with CreateProxy first checking that it was handed this very
 * connection. The destructor cuts the core loose from the shell before closing it.
 */
#include "host/transport/connection.h"

#include <new>
#include <utility>

#include "host/transport/connection_core.h"

namespace zunhost::transport {

using zun::remoting::ByteVector;
using zun::remoting::ObjectHandle;
using zun::remoting::RemoteConnection;

zun::result_t Connection::Create(SeqPacketSocket socket, zun::IServiceLocator* local_root,
                                 const ConnectionOptions& options, Connection** out) noexcept {
  if (!out) return zun::results::kInvalidArgument;
  *out = nullptr;
  // `socket` was taken by value, so a refusal here still uses up the caller's socket.
  if (!local_root || !socket.valid() || options.max_payload == 0 ||
      options.max_payload > 0x7fffffffu || options.max_workers == 0)
    return zun::results::kInvalidArgument;
  Connection* connection = nullptr;
  try {
    // No thread runs until Open, so a throw from either allocation can unwind the core without a
    // Close.
    auto core = std::make_shared<ConnectionCore>(std::move(socket), options);
    connection = new Connection(std::move(core));
  } catch (...) {
    return zun::results::kOutOfMemory;
  }
  // Open is a separate step because its reader threads call shared_from_this, which needs a
  // shared_ptr that already owns the core. It can also fail halfway, with one reader started and
  // the other not.
  if (zun::result_t r = connection->core_->Open(local_root, connection); zun::Failed(r)) {
    connection->Release();  // closes what Open had set up
    return r;
  }
  *out = connection;
  return zun::results::kOk;
}

Connection::Connection(std::shared_ptr<ConnectionCore> core) noexcept : core_(std::move(core)) {}

Connection::~Connection() {
  // Detached first: the core may outlive this object in a thread's hands, and must not find a
  // pointer to it there.
  core_->DetachShell();
  core_->Close();
}

zun::result_t Connection::Reserved1() noexcept { return zun::results::kNotImplemented; }
zun::result_t Connection::Reserved2() noexcept { return zun::results::kNotImplemented; }

zun::result_t Connection::SendReceive(ObjectHandle handle, std::uint16_t method_id,
                                      std::uint32_t request_size, const std::uint8_t* request,
                                      ByteVector* reply) noexcept {
  return core_->SendReceive(handle, method_id, request_size, request, reply);
}

zun::result_t Connection::RegisterStub(zun::iid_t iid, zun::IObject* object,
                                       ObjectHandle* handle) noexcept {
  return core_->RegisterStub(iid, object, handle);
}

zun::result_t Connection::CreateProxy(ObjectHandle handle, RemoteConnection* connection,
                                      zun::iid_t iid, void** out) noexcept {
  // Cleared before the check below, so a foreign `connection` also leaves null behind. A null
  // `out` is refused by the core.
  if (out) *out = nullptr;
  // The cast compares against the RemoteConnection base, whose address may differ from that of the
  // whole object.
  if (connection != static_cast<RemoteConnection*>(this)) return zun::results::kInvalidArgument;
  return core_->CreateProxy(handle, connection, iid, out);
}

// The handle alone finds the proxy, so the connection argument is ignored.
zun::result_t Connection::ReleaseProxy(ObjectHandle handle, RemoteConnection*) noexcept {
  return core_->ReleaseProxy(handle);
}

void Connection::Close() noexcept { core_->Close(); }

zun::result_t Connection::status() const noexcept { return core_->status(); }
std::size_t Connection::stub_count() const noexcept { return core_->stub_count(); }
std::size_t Connection::proxy_count() const noexcept { return core_->proxy_count(); }
std::size_t Connection::worker_count() const noexcept { return core_->worker_count(); }

}  // namespace zunhost::transport
