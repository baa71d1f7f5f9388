// What the binary fuzz target and its corpus tool share: a serializer over a
// registry that knows the rich test structures and the preset descriptors,
// and the flag sets the first input byte chooses from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "serialization/source/binary_serializer.h"
#include "serialization/source/metainfo_registry_impl.h"
#include "serialization/source/serialization_factory.h"
#include "serialization/source/tests/test_types.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/binary_serializer.h"

namespace zun::fuzz {

inline constexpr std::uint32_t kFlagSets[] = {
    0,
    binary_flags::kNoPrefixes,
    binary_flags::kAbsoluteOffsets,
    binary_flags::kStream,
    binary_flags::kNoHeader,
    binary_flags::kStream | binary_flags::kAbsoluteOffsets,
    binary_flags::kNoHeader | binary_flags::kNoPrefixes,
    0x1,
};
inline constexpr std::size_t kFlagSetCount = sizeof(kFlagSets) / sizeof(kFlagSets[0]);

// Built once, kept for the process.
struct FuzzServices {
  FuzzServices() {
    services::MetaInfoRegistryImpl* r = nullptr;
    if (Failed(CreateObject(&locator, &r))) __builtin_trap();
    registry = InterfacePtr<services::MetaInfoRegistryImpl>::Adopt(r);
    std::size_t count = 0;
    const SerializationDescriptor* const* all = serialization::testing::AllTestDescriptors(&count);
    for (std::size_t i = 0; i < count; ++i) registry->RegisterMetaInfo(all[i]);
    IObjectFactory* factory = nullptr;
    void* preset = nullptr;
    serialization::GetObjectFactory(class_ids::kFrameworkMetaInfoRegistry, &factory);
    if (Failed(factory->CreateInstance(&locator, IMetaInfoRegistry::kIid, &preset)))
      __builtin_trap();
    framework = InterfacePtr<IMetaInfoRegistry>::Adopt(static_cast<IMetaInfoRegistry*>(preset));
    registry->Register(framework.get());
    serialization::BinarySerializer* s = nullptr;
    if (Failed(
            CreateObject(&locator, &s, static_cast<IMetaInfoRegistry*>(registry.get()), 0u, false)))
      __builtin_trap();
    serializer = InterfacePtr<serialization::BinarySerializer>::Adopt(s);
  }

  zun::testing::TestLocator locator;
  InterfacePtr<services::MetaInfoRegistryImpl> registry;
  InterfacePtr<IMetaInfoRegistry> framework;
  InterfacePtr<serialization::BinarySerializer> serializer;
};

}  // namespace zun::fuzz
