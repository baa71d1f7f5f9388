// Descriptors of the settings of the indexed key/value storage factory and
// of the memory monitor (32-bit numbers as code 18).
#include "zun/key_value_storage/indexed_storage_settings.h"
#include "zun/system_info/memory_monitor_settings.h"

namespace zun {

namespace codes = type_codes;

ZUN_DEFINE_SERIALIZABLE(IndexedKeyValueStorageFactorySettings,
                        ZUN_FIELD(IndexedKeyValueStorageFactorySettings, storagesRootPath))
ZUN_DEFINE_SERIALIZABLE(MemoryMonitorSettings,
                        ZUN_FIELD_AS(MemoryMonitorSettings, samplingPeriod, codes::kInt32),
                        ZUN_FIELD_AS(MemoryMonitorSettings, trimmingDelay, codes::kInt32),
                        ZUN_FIELD_AS(MemoryMonitorSettings, initialTrimmingDelay, codes::kInt32),
                        ZUN_FIELD_AS(MemoryMonitorSettings, idleTrimmingTimeout, codes::kInt32))

}  // namespace zun
