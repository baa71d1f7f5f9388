#include "serialization/source/serialization_factory.h"

#include "serialization/source/binary_serializer.h"
#include "serialization/source/metainfo_registry_impl.h"
#include "serialization/source/preset_registries.h"
#include "zun/rtl/static_factory.h"

namespace zun::serialization {

result_t GetObjectFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  using services::PresetMetaInfoRegistry;
  return GetFactoryOf<BinarySerializer, services::MetaInfoRegistryImpl,
                      PresetMetaInfoRegistry<class_ids::kScheduleMetaInfoRegistry>,
                      PresetMetaInfoRegistry<class_ids::kThreadMetaInfoRegistry>,
                      PresetMetaInfoRegistry<class_ids::kFrameworkMetaInfoRegistry>>(class_id,
                                                                                     factory);
}

}  // namespace zun::serialization
