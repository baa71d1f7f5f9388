// The stub side of a remote call: ordinary methods through their invoker,
// and the special methods (QueryInterface) every stub answers. Both decode
// bytes another process sent: a malformed request answers a failure code and
// nothing is read beyond it. Neither throws.
#pragma once

#include "remoting/source/core/method_invoker.h"
#include "remoting/source/core/stub_base.h"

namespace zun::remoting {

// Deserializes the request into the invoker's structure, calls the target
// and serializes the reply into `reply` (replacing its contents).
result_t InvokeAbstractedMethod(RemoteConnection* connection, MethodInvoker& invoker,
                                StubBase& stub, RemoteMethodId method, const std::uint8_t* request,
                                std::uint32_t request_size, ByteVector* reply,
                                IObject* target) noexcept;

// Method 1000 (QueryInterface of the target; the face found is registered as
// a stub and its handle replied); any other id answers 0x80000057.
result_t InvokeSpecialMethod(StubBase& stub, RemoteMethodId method, const std::uint8_t* request,
                             std::uint32_t request_size, ByteVector* reply,
                             RemoteConnection* connection, IObject* target) noexcept;

}  // namespace zun::remoting
