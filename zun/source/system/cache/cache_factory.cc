#include "zun/source/system/cache/cache_factory.h"

#include "zun/rtl/static_factory.h"
#include "zun/source/system/cache/memory_cache_manager.h"

namespace zun::services {

result_t GetCacheFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  if (class_id != MemoryCacheManagerImpl::kClassId) {
    *factory = nullptr;
    return results::kNotImplemented;
  }
  *factory = StaticFactory<MemoryCacheManagerImpl>::Get();
  return results::kOk;
}

}  // namespace zun::services
