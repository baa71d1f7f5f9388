// The system factory: the getter of the framework services component. It
// tests its class ids in a fixed order (the thread pool and the memory cache
// first, then the timer's getter, then the rest) and hands out each class's
// static factory.
#include <array>

#include "module/component_getters.h"
#include "zun/rtl/static_factory.h"
#include "zun/source/system/allocators_factory.h"
#include "zun/source/system/cache/memory_cache_manager.h"
#include "zun/source/system/console_channel.h"
#include "zun/source/system/sync_objects/sync_objects_factory.h"
#include "zun/source/system/sync_objects/thread_shared_context.h"
#include "zun/source/system/tracer.h"

namespace zun::module {
namespace {

struct SystemClass {
  clsid_t class_id;
  IObjectFactory* (*factory)() noexcept;
};

// Tested before the timer's getter.
constexpr std::array kFirstClasses{
    SystemClass{MemoryCacheManagerImpl::kClassId, &StaticFactory<MemoryCacheManagerImpl>::Get},
};

// Tested after the timer's getter, in this order.
constexpr std::array kSystemClasses{
    SystemClass{services::Tracer::kClassId, &StaticFactory<services::Tracer>::Get},
    SystemClass{services::ConsoleChannel::kClassId, &StaticFactory<services::ConsoleChannel>::Get},
    SystemClass{services::DebugOutputChannel::kClassId,
                &StaticFactory<services::DebugOutputChannel>::Get},
    SystemClass{services::SyncObjectsFactory::kClassId,
                &StaticFactory<services::SyncObjectsFactory>::Get},
    SystemClass{class_ids::kAllocatorsFactory, &StaticFactory<services::AllocatorsFactory>::Get},
    SystemClass{services::ThreadSharedContext::kClassId,
                &StaticFactory<services::ThreadSharedContext>::Get},
};

template <std::size_t N>
bool Find(const std::array<SystemClass, N>& classes, clsid_t class_id, IObjectFactory** factory) {
  for (const SystemClass& c : classes) {
    if (c.class_id == class_id) {
      *factory = c.factory();
      return true;
    }
  }
  return false;
}

}  // namespace

result_t GetObjectFactory_system(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  if (Find(kFirstClasses, class_id, factory)) return results::kOk;
  if (Find(kSystemClasses, class_id, factory)) return results::kOk;
  *factory = nullptr;
  return results::kNotImplemented;
}

}  // namespace zun::module
