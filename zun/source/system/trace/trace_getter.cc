#include "zun/source/system/trace/trace_getter.h"

#include "zun/rtl/static_factory.h"
#include "zun/source/system/trace/channel_factories.h"
#include "zun/source/system/trace/channel_list.h"
#include "zun/source/system/trace/formatter.h"
#include "zun/source/system/trace/memory_channel.h"

namespace zun::services {
namespace {

template <class... Classes>
IObjectFactory* FactoryOf(clsid_t id) noexcept {
  IObjectFactory* found = nullptr;
  ((found = found ? found : (id == Classes::kClassId ? StaticFactory<Classes>::Get() : nullptr)),
   ...);
  return found;
}

}  // namespace

result_t GetTraceFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<TraceFormatter, TraceChannelList, MemoryTraceChannel, SyncFileChannelFactory,
                      AsyncFileChannelFactory, RotateFileChannelFactory>(class_id, factory);
}

}  // namespace zun::services
