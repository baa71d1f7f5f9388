// The contract between the remoting core (proxies and stubs, in the module)
// and the host's transport (the channel between two processes, outside it).
//
// A proxy in one process turns a call into request bytes and hands them to
// its connection's SendReceive with the remote object's handle and the method
// id; the transport on the other side gives them to the stub registered
// under that handle (IStub::Invoke) and carries the reply bytes back.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/iobject.h"

namespace zun::remoting {

// Names, on one connection, an object the other side has registered.
using ObjectHandle = std::uint64_t;
inline constexpr ObjectHandle kNoObject = 0;

using ByteVector = std::vector<std::uint8_t>;

struct RemoteConnection;

// The owning side's half of a remote object: decodes a request, calls the
// real object and encodes the reply.
struct IStub : IObject {
  static constexpr iid_t kIid = 0x7b28a942;
  // `reply` receives the reply bytes. A failure code travels back to the
  // caller as the call's result.
  virtual result_t Invoke(std::uint16_t method_id, const std::uint8_t* request,
                          std::uint32_t request_size, ByteVector* reply,
                          RemoteConnection* connection) = 0;
  // Does nothing.
  virtual result_t Reserved() = 0;

 protected:
  ~IStub() = default;
};

// One connection to another process.
struct RemoteConnection : IObject {
  static constexpr iid_t kIid = 0xcb53cc21;
  // Not called by the module.
  virtual result_t Reserved1() = 0;
  virtual result_t Reserved2() = 0;
  // Carries one request to the object registered under `handle` on the
  // other side and blocks until `reply` holds the bytes its stub produced.
  // A stub's failure arrives as its code; a code of facility 0x0002 is
  // the transport's own (the peer went away, the request could not be sent).
  virtual result_t SendReceive(ObjectHandle handle, std::uint16_t method_id,
                               std::uint32_t request_size, const std::uint8_t* request,
                               ByteVector* reply) = 0;

 protected:
  ~RemoteConnection() = default;
};

// The objects one side offers and the proxies it holds; got from the
// connection by QueryInterface.
struct RemoteObjectTable : IObject {
  static constexpr iid_t kIid = 0x0a02577c;
  // Makes a stub for `object` through the proxy/stub factory of `iid`, keeps
  // it, and answers the handle the other side reaches it by (never 0, never
  // reused on the connection).
  virtual result_t RegisterStub(iid_t iid, IObject* object, ObjectHandle* handle) = 0;
  // Not called by the module.
  virtual result_t Reserved1() = 0;
  virtual result_t Reserved2() = 0;
  // A proxy of interface `iid` for the remote object `handle`, made through
  // the proxy/stub factory of `iid`.
  virtual result_t CreateProxy(ObjectHandle handle, RemoteConnection* connection, iid_t iid,
                               void** out) = 0;
  // Called by a proxy whose count reached 0; non-zero: the table keeps the
  // proxy alive (it handed it out again meanwhile).
  virtual result_t ReleaseProxy(ObjectHandle handle, RemoteConnection* connection) = 0;

 protected:
  ~RemoteObjectTable() = default;
};

// Handle 1 on every connection: the other side's service locator.
inline constexpr ObjectHandle kServiceLocatorHandle = 1;

}  // namespace zun::remoting
