// Test services for remoting: a locator that serves the counting allocator,
// the line-keeping tracer and a real binary serializer whose descriptors come
// from the preset registry of schedules and disk records. Header only.
#pragma once

#include "serialization/source/binary_serializer.h"
#include "serialization/source/serialization_factory.h"
#include "zun/rtl/testing/test_services.h"
#include "zun/serialization/metainfo_registry.h"

namespace zun::remoting::testing {

class RemotingLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  // Builds the registry and the serializer (both hold this locator).
  result_t Start() {
    IObjectFactory* factory = nullptr;
    if (result_t r =
            serialization::GetObjectFactory(class_ids::kScheduleMetaInfoRegistry, &factory);
        Failed(r))
      return r;
    if (result_t r = factory->CreateInstance(this, IMetaInfoRegistry::kIid, registry.OutVoid());
        Failed(r))
      return r;
    serialization::BinarySerializer* made = nullptr;
    if (result_t r = CreateObject(this, &made, registry.get(), 0u, false); Failed(r)) return r;
    serializer = InterfacePtr<IBinarySerializer>::Adopt(made);
    return results::kOk;
  }
  void Stop() {
    serializer.reset();
    registry.reset();
  }

  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IAllocator::kIid) return allocator.QueryInterface(iid, out);
    if (iid == ITracer::kIid) return tracer.QueryInterface(iid, out);
    if (iid == IBinarySerializer::kIid && serializer && serve_serializer)
      return serializer->QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }
  // References still held on the locator and its allocator and tracer.
  std::uint32_t outstanding() const { return refs() + allocator.refs() + tracer.refs(); }

  zun::testing::TestAllocator allocator;
  zun::testing::TestTracer tracer;
  InterfacePtr<IMetaInfoRegistry> registry;
  InterfacePtr<IBinarySerializer> serializer;
  bool serve_serializer = true;
};

}  // namespace zun::remoting::testing
