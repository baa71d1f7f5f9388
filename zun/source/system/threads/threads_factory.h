// The class getter of the thread services: the factories of ThreadPool1
// (0x1b494082) and of the thread manager (0x88130f32).
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::services {

// 0 and the class's static factory, or 0x80000043 with null for any other
// class id.
result_t GetThreadsFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::services
