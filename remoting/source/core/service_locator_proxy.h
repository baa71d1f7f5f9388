// The proxy of a service locator in another process (handle 1 on every
// connection). GetInterface is carried as special method 1001 and the
// service found there comes back as a proxy; QueryInterface is answered
// here, not remotely.
#pragma once

#include "remoting/source/core/remote_proxy.h"

namespace zun::remoting {

class RemoteServiceLocatorProxy final
    : public RemoteProxy<RemoteServiceLocatorProxy, IServiceLocator> {
 public:
  // Itself for 0 and IServiceLocator, 0x80000001 for anything else.
  result_t QueryInterface(iid_t iid, void** out) noexcept override;
  // The remote result (0 or another success) with a proxy of `iid` in `out`;
  // a failure of the remote side as it came; 0x80020226 for a reply that is
  // too short, a success without a handle, or no proxy.
  result_t GetInterface(iid_t iid, std::uint32_t param, void** out) noexcept override;
  // The remote locator's further operation, which remoting does not carry.
  virtual result_t Unsupported() noexcept { return results::kNotSupported; }
};

}  // namespace zun::remoting
