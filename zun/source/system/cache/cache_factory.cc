/*
 * Hands the class id to the shared static-factory lookup for MemoryCacheManagerImpl, which matches
 * it and reports the outcome.
 */
#include "zun/source/system/cache/cache_factory.h"

#include "zun/rtl/static_factory.h"
#include "zun/source/system/cache/memory_cache_manager.h"

namespace zun::services {

result_t GetCacheFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<MemoryCacheManagerImpl>(class_id, factory);
}

}  // namespace zun::services
