#include "zun/source/system/threads/threads_factory.h"

#include "zun/rtl/static_factory.h"
#include "zun/source/system/threads/thread_manager.h"
#include "zun/source/system/threads/thread_pool1.h"

namespace zun::services {

result_t GetThreadsFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  switch (class_id) {
    case ThreadPool1::kClassId:
      *factory = StaticFactory<ThreadPool1>::Get();
      return results::kOk;
    case ThreadManager::kClassId:
      *factory = StaticFactory<ThreadManager>::Get();
      return results::kOk;
    default:
      *factory = nullptr;
      return results::kNotImplemented;
  }
}

}  // namespace zun::services
