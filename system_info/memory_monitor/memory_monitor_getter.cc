/*
 * Serves the factory of MemoryMonitor through the shared GetFactoryOf template, which is given the
 * requested class id; the locator is not used.
 */
#include "system_info/memory_monitor/memory_monitor_getter.h"

#include "system_info/memory_monitor/memory_monitor.h"
#include "zun/rtl/static_factory.h"

namespace zun::system_info {

result_t GetMemoryMonitorFactory(IServiceLocator*, clsid_t class_id,
                                 IObjectFactory** factory) noexcept {
  return GetFactoryOf<MemoryMonitor>(class_id, factory);
}

}  // namespace zun::system_info
