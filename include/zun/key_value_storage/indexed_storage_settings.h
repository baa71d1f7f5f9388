// The settings of the indexed key/value storage factory: where its storages
// live. The descriptor is registered by the module metainfo table (class
// 0xb25dc118).
#pragma once

#include "zun/rtl/string.h"
#include "zun/serialization/describe.h"

namespace zun {

struct IndexedKeyValueStorageFactorySettings {
  wstring_t storagesRootPath;
};

ZUN_DECLARE_SERIALIZABLE(IndexedKeyValueStorageFactorySettings, 0xdeb7d7a0)

}  // namespace zun
