// The memory cache's factory getter, for the system factory's table.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::services {

// Stores the static factory of MemoryCacheManagerImpl and answers 0 for
// class id 0x81ac2edf; stores null and answers 0x80000043 for any other id.
// 0x80000046 for a null `factory`.
result_t GetCacheFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::services
