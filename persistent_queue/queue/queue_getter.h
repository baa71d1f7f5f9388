// The persistent queue's factory getter: one static factory for 0x6bbea5ca.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::persistent_queue {

result_t GetPersistentQueueFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::persistent_queue
