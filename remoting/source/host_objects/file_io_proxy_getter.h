// The factory getter of the host-object family: the six proxy classes and
// the three file factories.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::remoting {

// For one of the nine class ids: fetches the host's root first while the
// module has none (FetchHostRoot, host_root.h: a null `locator` answers
// 0x80000046, the provider's failures are answered as they are), then
// stores the class's static factory and answers 0. Any other id: null and
// 0x80000043, without asking the locator.
result_t GetFileIoProxyFactory(IServiceLocator* locator, clsid_t class_id,
                               IObjectFactory** factory);

}  // namespace zun::remoting
