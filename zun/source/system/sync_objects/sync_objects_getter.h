// The factory getter of the sync objects component, for the system factory.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::services {

// 0 and the static factory for the sync objects factory (0xcfc85774) and the
// thread shared context (0x4887d3f5); 0x80000043 and null for any other id.
result_t GetSyncObjectsFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::services
