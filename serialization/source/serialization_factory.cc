#include "serialization/source/serialization_factory.h"

#include "serialization/source/binary_serializer.h"
#include "serialization/source/metainfo_registry_impl.h"
#include "serialization/source/preset_registries.h"
#include "zun/rtl/static_factory.h"

namespace zun::serialization {

result_t GetObjectFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  if (!factory) return results::kInvalidArgument;
  switch (class_id) {
    case class_ids::kBinarySerializer:
      *factory = StaticFactory<BinarySerializer>::Get();
      return results::kOk;
    case class_ids::kMetaInfoRegistry:
      *factory = StaticFactory<services::MetaInfoRegistryImpl>::Get();
      return results::kOk;
    case class_ids::kScheduleMetaInfoRegistry:
      *factory = StaticFactory<
          services::PresetMetaInfoRegistry<class_ids::kScheduleMetaInfoRegistry>>::Get();
      return results::kOk;
    case class_ids::kThreadMetaInfoRegistry:
      *factory = StaticFactory<
          services::PresetMetaInfoRegistry<class_ids::kThreadMetaInfoRegistry>>::Get();
      return results::kOk;
    case class_ids::kFrameworkMetaInfoRegistry:
      *factory = StaticFactory<
          services::PresetMetaInfoRegistry<class_ids::kFrameworkMetaInfoRegistry>>::Get();
      return results::kOk;
    default:
      *factory = nullptr;
      return results::kNotImplemented;
  }
}

}  // namespace zun::serialization
