// The factory getter of the trace classes: the formatter, the channel list,
// the memory channel and the three file channel factories.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::services {

// 0 and the class's static factory for the six trace class ids; 0x80000043
// and null for any other id (0x80000046 for a null out pointer).
result_t GetTraceFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::services
