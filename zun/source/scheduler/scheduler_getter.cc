/*
 * Connects a class id to the factory of SchedulerFront, leaving the match and the result to
 * GetFactoryOf.
 */
#include "zun/source/scheduler/scheduler_getter.h"

#include "zun/rtl/static_factory.h"
#include "zun/source/scheduler/scheduler_front.h"

namespace zun::scheduler {

result_t GetObjectFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<SchedulerFront>(class_id, factory);
}

}  // namespace zun::scheduler
