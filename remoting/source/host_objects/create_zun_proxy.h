// The last step of every file factory: the host's proxy factory
// (IHostProxyFactory, found through the factory's service locator) wraps the
// new host object in a framework stream.
#pragma once

#include "remoting/source/host_objects/owned_host_object.h"
#include "zun/rtl/iio.h"
#include "zun/rtl/iobject.h"

namespace zun::remoting {

// On success the object has passed from `object` to the proxy and `*io`
// holds the proxy's stream. On failure `object` still holds it (its holder
// closes it) and the answer is the locator's or the proxy factory's, as it
// is.
result_t CreateZunProxy(IServiceLocator* locator, OwnedHostObject& object, IIO** io) noexcept;

}  // namespace zun::remoting
