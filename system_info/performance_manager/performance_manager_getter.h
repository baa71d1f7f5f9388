// The factory getter of the performance manager (class 0xd8990a41).
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::system_info {

// 0 and the class's one factory for 0xd8990a41; 0x80000043 and null for any
// other id.
result_t GetPerformanceManagerFactory(IServiceLocator* locator, clsid_t class_id,
                                      IObjectFactory** factory) noexcept;

}  // namespace zun::system_info
