// The module's two entry points, as a host resolves them with dlsym.
#pragma once

#include "zun/rtl/iobject.h"

extern "C" {

// Stores the static factory of `class_id` and answers 0, or stores null and
// answers 0x80000043 when no component of the module serves that id.
// `locator` is the host's service locator; it may be null.
zun::result_t zunGetObjectFactory(zun::IServiceLocator* locator, zun::clsid_t class_id,
                                  zun::IObjectFactory** factory);

// 0 when no object of the module is alive and no thread of it runs any
// longer (it may be unloaded), 1 otherwise.
zun::result_t zunCanUnloadModule();

using zunGetObjectFactory_t = decltype(&zunGetObjectFactory);
using zunCanUnloadModule_t = decltype(&zunCanUnloadModule);
}
