// The factory getter of the memory monitor (class 0x13950c5e).
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::system_info {

// 0 and the class's one factory for 0x13950c5e; 0x80000043 and null for any
// other id.
result_t GetMemoryMonitorFactory(IServiceLocator* locator, clsid_t class_id,
                                 IObjectFactory** factory) noexcept;

}  // namespace zun::system_info
