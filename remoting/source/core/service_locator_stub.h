// The stub of this process's service locator: answers GetInterface (special
// method 1001) by registering the service found as a stub of its own, and
// QueryInterface like every stub.
#pragma once

#include "remoting/source/core/remote_stub.h"

namespace zun::remoting {

class RemoteServiceLocatorStub final : public RemoteStub<RemoteServiceLocatorStub> {
 public:
  explicit RemoteServiceLocatorStub(const StubCreationContext& context) noexcept
      : RemoteStub(context) {}

  // 0 with the 12-byte reply (GetInterface's result, the handle or 0);
  // 0x80020224 for a request that is not exactly 8 bytes; the failure of the
  // registration; anything but 1001 goes to InvokeSpecialMethod.
  result_t Invoke(std::uint16_t method_id, const std::uint8_t* request, std::uint32_t request_size,
                  ByteVector* reply, RemoteConnection* connection) noexcept override;
};

}  // namespace zun::remoting
