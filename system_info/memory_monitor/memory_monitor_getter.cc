#include "system_info/memory_monitor/memory_monitor_getter.h"

#include "system_info/memory_monitor/memory_monitor.h"
#include "zun/rtl/static_factory.h"

namespace zun::system_info {

result_t GetMemoryMonitorFactory(IServiceLocator*, clsid_t class_id,
                                 IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  if (class_id != class_ids::kMemoryMonitor) {
    *factory = nullptr;
    return results::kNotImplemented;
  }
  *factory = StaticFactory<MemoryMonitor>::Get();
  return results::kOk;
}

}  // namespace zun::system_info
