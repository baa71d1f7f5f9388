// The system factory: the getter of the framework services component. It
// hands out the static factory of each of its class ids.
#include <array>

#include "module/component_getters.h"
#include "serialization/source/serialization_factory.h"
#include "zun/rtl/static_factory.h"
#include "zun/source/scheduler/scheduler_getter.h"
#include "zun/source/system/allocators_factory.h"
#include "zun/source/system/cache/memory_cache_manager.h"
#include "zun/source/system/console_channel.h"
#include "zun/source/system/ps_factory_registry_impl.h"
#include "zun/source/system/sync_objects/sync_objects_factory.h"
#include "zun/source/system/sync_objects/thread_shared_context.h"
#include "zun/source/system/threads/threads_factory.h"
#include "zun/source/system/timer/timer_factory.h"
#include "zun/source/system/trace/trace_getter.h"
#include "zun/source/system/tracer.h"

namespace zun::module {
namespace {

struct SystemClass {
  clsid_t class_id;
  IObjectFactory* (*factory)() noexcept;
};

constexpr std::array kSystemClasses{
    SystemClass{MemoryCacheManagerImpl::kClassId, &StaticFactory<MemoryCacheManagerImpl>::Get},
    SystemClass{services::Tracer::kClassId, &StaticFactory<services::Tracer>::Get},
    SystemClass{services::ConsoleChannel::kClassId, &StaticFactory<services::ConsoleChannel>::Get},
    SystemClass{services::DebugOutputChannel::kClassId,
                &StaticFactory<services::DebugOutputChannel>::Get},
    SystemClass{services::SyncObjectsFactory::kClassId,
                &StaticFactory<services::SyncObjectsFactory>::Get},
    SystemClass{class_ids::kAllocatorsFactory, &StaticFactory<services::AllocatorsFactory>::Get},
    SystemClass{services::ThreadSharedContext::kClassId,
                &StaticFactory<services::ThreadSharedContext>::Get},
    SystemClass{services::PSFactoryRegistryImpl::kClassId,
                &StaticFactory<services::PSFactoryRegistryImpl>::Get},
};

// Components of the framework services with getters of their own: the thread
// pool and thread manager, the timer, the metainfo registries, the trace
// channels, the scheduler.
constexpr std::array<result_t (*)(clsid_t, IObjectFactory**) noexcept, 5> kSubGetters{
    &services::GetThreadsFactory, &services::GetTimerFactory, &serialization::GetObjectFactory,
    &services::GetTraceFactory, &scheduler::GetObjectFactory};

}  // namespace

result_t GetObjectFactory_system(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  // Every id has one owner, so the order of the tests changes no answer.
  for (const SystemClass& c : kSystemClasses) {
    if (c.class_id == class_id) {
      *factory = c.factory();
      return results::kOk;
    }
  }
  for (auto getter : kSubGetters) {
    if (const result_t r = getter(class_id, factory); r != results::kNotImplemented) return r;
  }
  *factory = nullptr;
  return results::kNotImplemented;
}

}  // namespace zun::module
