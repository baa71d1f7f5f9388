// The class getter of the scheduler: the factory of the scheduler front
// (class 0xa762e747).
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::scheduler {

// 0 and the class's static factory, or 0x80000043 with null for any other
// class id; 0x80000046 for a null `factory`.
result_t GetObjectFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::scheduler
