// One side of a remoting connection between two processes, over a
// seqpacket socket: the RemoteConnection and RemoteObjectTable that the
// module's proxies and stubs are made with.
//
//   SeqPacketSocket mine, theirs;
//   SeqPacketSocket::Pair(&mine, &theirs);          // or Listener / Connect
//   Connection* connection = nullptr;
//   Connection::Create(std::move(mine), root_locator, {}, &connection);
//   ... proxies for the peer's handles, stubs for local objects ...
//   connection->Close();
//   connection->Release();
//
// Threads: a caller reads its own reply off the socket when no other thread
// is reading; otherwise, and between calls, one of two reader threads per
// side takes the frames off. A reader serves a request itself while the
// other stands by to read; else the request runs on a worker, and workers
// start on demand (a new one whenever no worker is idle, up to
// `max_workers`), so a side keeps serving the peer while its own calls
// wait, however deeply calls nest. SendReceive blocks its caller until the
// reply comes; it sets no time-out of its own.
//
// Handles: every RegisterStub gets a new handle (from 2 up, never reused)
// and a stub of its own; handle 1 is the local service locator's stub,
// registered at creation through the proxy/stub factory of 0x84b5bc07. The
// peer gives a handle up with one release frame, sent when its last proxy
// for it goes (or when no proxy could be made for a handle it received);
// the locator's handle is never given up.
//
// Ends: when the peer closes, dies or breaks the framing, or when Close
// runs, every waiting call fails at once with codes::kPeerGone or
// codes::kClosed (codes outside facility 0x0002, which the core reports as
// 0x80020224), every stub is released, and later calls fail the same way.
// The owner calls Close before its last Release: the peer's proxies that
// local objects hold keep the connection alive until then.
#pragma once

#include <cstdint>
#include <memory>

#include "host/transport/frame.h"
#include "host/transport/socket.h"
#include "zun/remoting/remote_connection.h"
#include "zun/rtl/object.h"

namespace zunhost::transport {

struct ConnectionOptions {
  // Largest request or reply payload; larger requests fail with
  // codes::kRequestTooLarge before anything is sent, larger replies with
  // codes::kReplyTooLarge. Between 1 and 0x7fffffff.
  std::uint32_t max_payload = kDefaultMaxPayload;
  // Bound of the worker threads; at least 1.
  std::uint32_t max_workers = 64;
};

class ConnectionCore;

class Connection final : public zun::HeapObject<Connection, zun::remoting::RemoteConnection,
                                                zun::remoting::RemoteObjectTable> {
 public:
  // Takes over `socket` whatever the outcome. `local_root` gives the
  // proxy/stub factory registry (IPSFactoryRegistry::kRegistryIid) and is
  // what the peer reaches under handle 1. 0 with `*out` holding one
  // reference; 0x80000046 for a missing argument, an empty socket or
  // options out of range; the locator's or the factory's failure; 0x8000006c
  // when no thread could be started.
  static zun::result_t Create(SeqPacketSocket socket, zun::IServiceLocator* local_root,
                              const ConnectionOptions& options, Connection** out) noexcept;

  // Not called by the module: 0x80000043.
  zun::result_t Reserved1() noexcept override;
  zun::result_t Reserved2() noexcept override;

  // RemoteConnection. 0x80000046 for handle 0, a null `reply` or a null
  // `request` with a non-zero size.
  zun::result_t SendReceive(zun::remoting::ObjectHandle handle, std::uint16_t method_id,
                            std::uint32_t request_size, const std::uint8_t* request,
                            zun::remoting::ByteVector* reply) noexcept override;

  // RemoteObjectTable. 0x80000046 for a null argument.
  zun::result_t RegisterStub(zun::iid_t iid, zun::IObject* object,
                             zun::remoting::ObjectHandle* handle) noexcept override;
  // One proxy per handle while it lives: a second call hands out the same
  // one; asking a handle for another interface than its proxy has answers
  // 0x80000001. `connection` must be this connection (0x80000046 otherwise).
  zun::result_t CreateProxy(zun::remoting::ObjectHandle handle,
                            zun::remoting::RemoteConnection* connection, zun::iid_t iid,
                            void** out) noexcept override;
  // 1 when the proxy was handed out again after its count reached 0 (it
  // must live), else 0 (it may go; the peer is told once its handle has no
  // proxy left).
  zun::result_t ReleaseProxy(zun::remoting::ObjectHandle handle,
                             zun::remoting::RemoteConnection* connection) noexcept override;

  // Ends the connection (see above) and waits for its reader and workers;
  // a job running on one of them finishes first. Idempotent; may be called
  // from any thread, a worker's own job included.
  void Close() noexcept;

  // 0 while the connection is up, else the code its calls fail with.
  zun::result_t status() const noexcept;
  // What the connection holds right now, for tests and diagnostics.
  std::size_t stub_count() const noexcept;
  std::size_t proxy_count() const noexcept;
  std::size_t worker_count() const noexcept;

 private:
  friend class zun::Object<Connection, zun::remoting::RemoteConnection,
                           zun::remoting::RemoteObjectTable>;
  explicit Connection(std::shared_ptr<ConnectionCore> core) noexcept;
  ~Connection();

  const std::shared_ptr<ConnectionCore> core_;
};

}  // namespace zunhost::transport
