// The class getter of the timer: the factories of class 0x002849bc (a timer
// with a ThreadPool1 of its own) and 0x0bd71eb0 (a timer on the service
// locator's ThreadPool1).
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::services {

// 0 and the class's static factory, or 0x80000043 with null for any other
// class id.
result_t GetTimerFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::services
