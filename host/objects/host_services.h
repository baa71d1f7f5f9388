// The host services of the object system, as the module reaches them: a
// service locator serving IHostRootProvider (the system's root) and
// IHostProxyFactory (framework proxies made through the module's class
// factories), which the host adds to the framework's root locator.
#pragma once

#include "host/objects/host_object_system.h"
#include "zun/host/host_objects.h"
#include "zun/rtl/iobject.h"

namespace zun::host {

// The module's class-id dispatch (zunGetObjectFactory) or one getter of it.
using FactoryGetter = result_t (*)(IServiceLocator* locator, clsid_t class_id,
                                   IObjectFactory** factory);

// A locator serving the two services (0x80000001 for any other id). The
// proxies it makes are built with `proxy_locator`; it holds no reference on
// `proxy_locator` (the root holds this locator) nor on `system`, and both
// must outlive it. Answers 0x80000046 for a null argument.
result_t CreateHostObjectsLocator(HostObjectSystem* system, IServiceLocator* proxy_locator,
                                  FactoryGetter getter, IServiceLocator** out) noexcept;

// The usual set-up: the system reports `root` as its framework locator and
// `root` (a root service locator, IRootLocatorInternal) gets the services'
// locator added. 0 or the first failure. The system holds a reference on
// `root` until SetFrameworkLocator(nullptr) or its own end, so a host lets
// go of it there before it waits for the root to close.
result_t ConnectHostObjects(IServiceLocator* root, HostObjectSystem& system,
                            FactoryGetter getter) noexcept;

// The proxy class this host gives `object` offered as `iid`: a device
// (an object with kDeviceKind) the disk proxy, any other IO object the file
// proxy, interface 31 its pass-through; 0x80000001 otherwise.
result_t ProxyClassFor(host_iid_t iid, HostObject* object, clsid_t* class_id) noexcept;

}  // namespace zun::host
