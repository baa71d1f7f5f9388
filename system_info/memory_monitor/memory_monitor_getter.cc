#include "system_info/memory_monitor/memory_monitor_getter.h"

#include "system_info/memory_monitor/memory_monitor.h"
#include "system_info/single_class_getter.h"

namespace zun::system_info {

result_t GetMemoryMonitorFactory(IServiceLocator*, clsid_t class_id,
                                 IObjectFactory** factory) noexcept {
  return GetSingleClassFactory<MemoryMonitor>(class_id, class_ids::kMemoryMonitor, factory);
}

}  // namespace zun::system_info
