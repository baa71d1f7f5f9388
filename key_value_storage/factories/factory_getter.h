// The key/value storage's factory getter: 0 and the static factory for
// 0xa126b8e4, 0x10594d35 and 0xfdff45e2; 0x80000043 and null for any other
// id.
#pragma once

#include "zun/rtl/iobject.h"

namespace zun::data_storage {

result_t GetKeyValueStorageFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::data_storage
