// The factory getter of the proxy/stub factory table of the mail sender and
// the proxy resolver (class 0x3d9491cc) and of the module metainfo table
// (class 0xb25dc118), for the module's class-id dispatch.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::remoting {

// 0 and the class's static factory for either id; 0x80000043 and null for
// any other id; 0x80000046 for a null `factory`. The locator is not used.
result_t GetProxyMailMetaInfoFactory(IServiceLocator* locator, clsid_t class_id,
                                     IObjectFactory** factory);

}  // namespace zun::remoting
