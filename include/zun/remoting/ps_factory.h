// The proxy/stub factory of one interface: the host's object table asks the
// proxy/stub factory registry (zun/system/ps_factory_registry.h) for it by
// interface id whenever it makes a proxy for a received handle or a stub for
// an object it exports.
#pragma once

#include "zun/remoting/remote_connection.h"
#include "zun/rtl/iobject.h"

namespace zun::remoting {

struct IPSFactory : IObject {
  static constexpr iid_t kIid = 0x9c6d308a;
  // A proxy (one reference) of `iid` for the remote object `handle` on
  // `connection`. 0x80000001 when `iid` is not this factory's interface,
  // 0x80000046 for a null connection or `out`.
  virtual result_t CreateProxy(iid_t iid, RemoteConnection* connection, ObjectHandle handle,
                               void** out) = 0;
  // A stub (one reference) that calls `object`, which implements `iid`.
  virtual result_t CreateStub(iid_t iid, IObject* object, IStub** out) = 0;

 protected:
  ~IPSFactory() = default;
};

}  // namespace zun::remoting
