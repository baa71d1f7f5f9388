#include "zun/source/scheduler/scheduler_getter.h"

#include "zun/rtl/static_factory.h"
#include "zun/source/scheduler/scheduler_front.h"

namespace zun::scheduler {

result_t GetObjectFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  if (class_id == SchedulerFront::kClassId) {
    *factory = StaticFactory<SchedulerFront>::Get();
    return results::kOk;
  }
  *factory = nullptr;
  return results::kNotImplemented;
}

}  // namespace zun::scheduler
