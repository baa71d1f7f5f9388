// The preset metainfo registries (classes 0x525425f5, 0xe8a0f48b,
// 0xca52fe06): metainfo registries filled, when they are created, with a fixed
// set of the module's descriptors. Each CreateInstance builds a new,
// independent registry that callers may change afterwards.
#pragma once

#include <array>
#include <span>

#include "serialization/source/metainfo_table.h"
#include "zun/rtl/object.h"
#include "zun/serialization/metainfo_registry.h"

namespace zun::services {

// The descriptors of a preset class, in registration order; empty for any
// other class id.
std::span<const SerializationDescriptor* const> PresetSet(clsid_t class_id) noexcept;

// Where a preset class finds its set: PresetSet for the classes above;
// other components name a function of their own for theirs.
using PresetSetSource = std::span<const SerializationDescriptor* const> (*)(clsid_t) noexcept;

template <clsid_t ClassId, PresetSetSource kSet = &PresetSet>
class PresetMetaInfoRegistry final
    : public ServiceObject<PresetMetaInfoRegistry<ClassId, kSet>, IMetaInfoRegistry> {
  using Base = ServiceObject<PresetMetaInfoRegistry<ClassId, kSet>, IMetaInfoRegistry>;

 public:
  static constexpr clsid_t kClassId = ClassId;

  explicit PresetMetaInfoRegistry(IServiceLocator* locator) : Base(locator) {}

  // The lock, then the set in order; the first failure (a duplicate id) ends
  // the creation.
  result_t Construct() {
    if (result_t r = table_.Initialise(); Failed(r)) return r;
    for (const SerializationDescriptor* d : kSet(ClassId)) {
      if (result_t r = table_.Register(d, this->tracer()); Failed(r)) return r;
    }
    return results::kOk;
  }

  result_t GetIds(std::vector<std::uint32_t>* ids) noexcept override {
    if (!ids) return results::kInvalidArgument;
    return Guarded(this->tracer(), nullptr, [&] {
      ids->clear();
      return table_.AppendIds(*ids);
    });
  }
  result_t GetMetaInfo(std::uint32_t id, const SerializationDescriptor** out) noexcept override {
    if (!out) return results::kInvalidArgument;
    if (id == 0) {
      ZUN_INTERNAL_CHECK_FAILED();
      *out = nullptr;
      return results::kNotFound;
    }
    return table_.Find(id, out);
  }
  result_t RegisterMetaInfo(const SerializationDescriptor* descriptor) noexcept override {
    if (!ZUN_INTERNAL_CHECK(descriptor != nullptr)) return results::kInvalidArgument;
    return Guarded(this->tracer(), nullptr,
                   [&] { return table_.Register(descriptor, this->tracer()); });
  }
  result_t UnregisterMetaInfo(std::uint32_t id) noexcept override {
    if (id == 0) {
      ZUN_INTERNAL_CHECK_FAILED();
      return results::kNotFound;
    }
    return table_.Unregister(id);
  }

  void* QueryOther(iid_t iid) noexcept {
    return iid == IMetaInfoRegistry::kObjectIid ? static_cast<IMetaInfoRegistry*>(this) : nullptr;
  }

 private:
  serialization::MetaInfoTable table_;
};

}  // namespace zun::services
