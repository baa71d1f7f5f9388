// MetaInfoRegistryImpl (class 0xd7f83506): the system-wide metainfo registry,
// with descriptors of its own and providers asked for the rest.
#pragma once

#include <vector>

#include "serialization/source/metainfo_table.h"
#include "zun/rtl/object.h"
#include "zun/serialization/metainfo_registry.h"

namespace zun::services {

class MetaInfoRegistryImpl final
    : public ServiceObject<MetaInfoRegistryImpl, IMetaInfoRegistry, IMetaInfoRegistrar> {
 public:
  static constexpr clsid_t kClassId = class_ids::kMetaInfoRegistry;

  explicit MetaInfoRegistryImpl(IServiceLocator* locator) : ServiceObject(locator) {}
  ~MetaInfoRegistryImpl();
  result_t Construct();

  result_t GetIds(std::vector<std::uint32_t>* ids) noexcept override;
  result_t GetMetaInfo(std::uint32_t id, const SerializationDescriptor** out) noexcept override;
  result_t RegisterMetaInfo(const SerializationDescriptor* descriptor) noexcept override;
  result_t UnregisterMetaInfo(std::uint32_t id) noexcept override;

  result_t Register(IMetaInfoRegistry* provider) noexcept override;
  result_t Unregister(IMetaInfoRegistry* provider) noexcept override;

  void* QueryOther(iid_t iid) noexcept {
    return iid == IMetaInfoRegistry::kObjectIid ? static_cast<IMetaInfoRegistry*>(this) : nullptr;
  }

 private:
  // The first provider that knows `id`, asked under the provider lock.
  result_t AskProviders(std::uint32_t id, const SerializationDescriptor** out) noexcept;
  void TraceKnown(const char* operation, std::uint32_t id) noexcept;

  serialization::MetaInfoTable own_;
  ReadWriteLock providers_lock_;
  std::vector<InterfacePtr<IMetaInfoRegistry>> providers_;
};

}  // namespace zun::services
