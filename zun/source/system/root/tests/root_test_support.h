// The component getters a root under test creates its services through: the
// framework services these tests link, as the module's getters serve them.
#pragma once

#include "serialization/source/serialization_factory.h"
#include "zun/rtl/static_factory.h"
#include "zun/serialization/binary_serializer.h"
#include "zun/source/system/allocators_factory.h"
#include "zun/source/system/sync_objects/sync_objects_getter.h"
#include "zun/source/system/threads/threads_factory.h"
#include "zun/source/system/timer/timer_factory.h"
#include "zun/source/system/tracer.h"
#include "zun/system/allocators.h"

namespace zun::services::testing_root {

inline result_t SystemGetter(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  if (class_id == Tracer::kClassId) return *factory = StaticFactory<Tracer>::Get(), results::kOk;
  if (class_id == class_ids::kAllocatorsFactory)
    return *factory = StaticFactory<AllocatorsFactory>::Get(), results::kOk;
  for (auto getter : {&GetThreadsFactory, &GetTimerFactory, &GetSyncObjectsFactory,
                      &serialization::GetObjectFactory}) {
    if (getter(class_id, factory) == results::kOk) return results::kOk;
  }
  *factory = nullptr;
  return results::kNotImplemented;
}

// Of the storage component only the binary serializer is linked here.
inline result_t StorageGetter(IServiceLocator*, clsid_t class_id, IObjectFactory** factory) {
  if (class_id == class_ids::kBinarySerializer)
    return serialization::GetObjectFactory(class_id, factory);
  *factory = nullptr;
  return results::kNotImplemented;
}

inline constexpr RootGetters kGetters{&SystemGetter, &StorageGetter};

}  // namespace zun::services::testing_root
