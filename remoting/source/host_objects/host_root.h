// The host's root object as the module knows it: fetched once from the
// host's IHostRootProvider and kept for the rest of the process (the host
// keeps it alive as long as it keeps the module loaded).
#pragma once

#include "zun/host/host_objects.h"
#include "zun/rtl/iobject.h"

namespace zun::remoting {

// The root, or null while no provider gave one.
host::HostRoot* HostRootObject() noexcept;

// Asks `locator` for the root provider and keeps the root it gives, unless
// one is kept already (then 0 without a call). The provider's failures are
// answered as they are; 0x80000046 for a null locator. Of two threads that
// fetch at once, the first root stored stays.
result_t FetchHostRoot(IServiceLocator* locator) noexcept;

// Tests only: forget the root, as if no provider had been asked yet.
void ForgetHostRootForTesting() noexcept;

}  // namespace zun::remoting
