#include "system_info/performance_manager/performance_manager_getter.h"

#include "system_info/performance_manager/performance_manager.h"
#include "zun/rtl/static_factory.h"

namespace zun::system_info {

result_t GetPerformanceManagerFactory(IServiceLocator*, clsid_t class_id,
                                      IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  if (class_id != class_ids::kPerformanceManager) {
    *factory = nullptr;
    return results::kNotImplemented;
  }
  *factory = StaticFactory<PerformanceManager>::Get();
  return results::kOk;
}

}  // namespace zun::system_info
