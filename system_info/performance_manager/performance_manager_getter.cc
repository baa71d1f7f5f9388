#include "system_info/performance_manager/performance_manager_getter.h"

#include "system_info/performance_manager/performance_manager.h"
#include "system_info/single_class_getter.h"

namespace zun::system_info {

result_t GetPerformanceManagerFactory(IServiceLocator*, clsid_t class_id,
                                      IObjectFactory** factory) noexcept {
  return GetSingleClassFactory<PerformanceManager>(class_id, class_ids::kPerformanceManager,
                                                   factory);
}

}  // namespace zun::system_info
