// The proxy side of a remote call: ordinary methods through their invoker,
// and the remote QueryInterface. Both answer 0 or a code of the core
// (0x80020224, 0x80020226), a transport code of facility 0x0002 unchanged, or
// what the remote side answered; neither throws.
#pragma once

#include "remoting/source/core/method_invoker.h"
#include "remoting/source/core/proxy_base.h"

namespace zun::remoting {

// Marshals and serializes the invoker's outgoing arguments, sends them to the
// proxy's remote object and reads the reply back into the invoker's
// structure. On 0 the method's own result stands in that structure.
result_t SyncMethodProxy(MethodInvoker& invoker, RemoteMethodId method, ProxyBase& base) noexcept;

// Asks the remote object for interface `iid` and makes a proxy of it from
// the handle the reply carries. 0x8000004c (not found) passes untraced.
result_t InternalQueryInterface(ProxyBase& base, iid_t iid, void** out) noexcept;

}  // namespace zun::remoting
