// The metainfo registry: serialization descriptors found by serialization id.
//
// The system-wide registry (class 0xd7f83506) holds descriptors of its own and
// asks registered providers (other registries) for the rest; the preset
// registries (classes 0x525425f5, 0xe8a0f48b, 0xca52fe06) come filled with a
// fixed set of the module's descriptors. The registry holds descriptors by
// pointer and never frees them: they are static data of whoever registered
// them, who must unregister them before going away.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/iobject.h"
#include "zun/serialization/descriptor.h"

namespace zun {

struct IMetaInfoRegistry : IObject {
  static constexpr iid_t kIid = 0xfe7da4e6;
  // The registry's object face answers the same operations under this id too
  // (a descriptor source of the serializers is either).
  static constexpr iid_t kObjectIid = 0xa53230cb;

  // Replaces `ids` with the ids of the own descriptors in ascending order; the
  // system registry then appends each provider's ids (they may repeat).
  // 0x80000046 for a null vector.
  virtual result_t GetIds(std::vector<std::uint32_t>* ids) = 0;
  // 0 and the descriptor; 0x8000004c when neither the registry nor a provider
  // has `id`. Id 0 is a caller error (internal check) and fails.
  virtual result_t GetMetaInfo(std::uint32_t id, const SerializationDescriptor** out) = 0;
  // 0, or 0x8000004d when the id is registered already (the table is
  // unchanged). A null descriptor answers 0x80000046.
  virtual result_t RegisterMetaInfo(const SerializationDescriptor* descriptor) = 0;
  // 0, or 0x8000004c when the id is not registered.
  virtual result_t UnregisterMetaInfo(std::uint32_t id) = 0;

 protected:
  ~IMetaInfoRegistry() = default;
};

// The system registry's list of providers, asked in registration order.
struct IMetaInfoRegistrar : IObject {
  static constexpr iid_t kIid = 0x9f0effd8;

  // 0, or 0x8000004d when the provider is registered already. Ids the provider
  // shares with providers registered before are traced, not refused.
  virtual result_t Register(IMetaInfoRegistry* provider) = 0;
  // 0, or 0x8000004c when the provider is not registered.
  virtual result_t Unregister(IMetaInfoRegistry* provider) = 0;

 protected:
  ~IMetaInfoRegistrar() = default;
};

namespace class_ids {
inline constexpr clsid_t kMetaInfoRegistry = 0xd7f83506;
// Preset registries: schedules, scheduler settings and disk types.
inline constexpr clsid_t kScheduleMetaInfoRegistry = 0x525425f5;
// ThreadPoolSettings, ThreadManagerSettings, ThreadPoolParams.
inline constexpr clsid_t kThreadMetaInfoRegistry = 0xe8a0f48b;
// Address types, schedules and the thread settings of the framework services.
inline constexpr clsid_t kFrameworkMetaInfoRegistry = 0xca52fe06;
}  // namespace class_ids

}  // namespace zun
