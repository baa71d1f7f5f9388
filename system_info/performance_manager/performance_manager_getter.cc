/*
 * Passes the class id and the out pointer to GetFactoryOf for PerformanceManager; the locator is
 * ignored, so it may be null.
 */
#include "system_info/performance_manager/performance_manager_getter.h"

#include "system_info/performance_manager/performance_manager.h"
#include "zun/rtl/static_factory.h"

namespace zun::system_info {

result_t GetPerformanceManagerFactory(IServiceLocator*, clsid_t class_id,
                                      IObjectFactory** factory) noexcept {
  return GetFactoryOf<PerformanceManager>(class_id, factory);
}

}  // namespace zun::system_info
