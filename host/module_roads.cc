// The roads through single objects of the module, with the host's own
// services as their locator.
#include <cstring>

#include "host/steps.h"
#include "zun/system/allocators.h"
#include "zun/system/ps_factory_registry.h"
#include "zun/rtl/trace.h"

namespace zunhost {

// The proxy/stub factory registry: the smallest complete object of the model.
void PSFactoryRegistryRoad(const Module& module, HostServices& services, Steps& steps) {
  zun::IObjectFactory* factory = nullptr;
  if (!steps.Check("get factory of class 0x2839fb5e",
                   module.get_factory(&services, zun::class_ids::kPSFactoryRegistry, &factory)))
    return;
  void* raw = nullptr;
  if (!steps.Check("create the proxy/stub factory registry",
                   factory->CreateInstance(&services, zun::IPSFactoryRegistry::kIid, &raw)))
    return;
  auto* registry = static_cast<zun::IPSFactoryRegistry*>(raw);
  steps.Check("module reports live objects", module.can_unload(), zun::results::kFalse);

  constexpr zun::iid_t kId = 0x12345678;
  steps.Check("register a factory", registry->RegisterFactory(kId, factory));
  steps.Check("register it twice", registry->RegisterFactory(kId, factory), zun::results::kFound);
  zun::IObject* found = nullptr;
  if (steps.Check("look the factory up", registry->GetFactory(kId, &found))) {
    steps.Check("the same factory comes back", found == static_cast<zun::IObject*>(factory)
                                                   ? zun::results::kOk
                                                   : zun::results::kUnexpected);
    found->Release();
  }
  steps.Check("unregister it", registry->UnregisterFactory(kId));
  steps.Check("look up a missing id", registry->GetFactory(kId, &found), zun::results::kNotFound);
  registry->Release();
  steps.Check("module may unload", module.can_unload());
}

// The module's tracer writing through the module's console channel.
void TracerRoad(const Module& module, HostServices& services, Steps& steps) {
  auto* tracer = Create<zun::ITracer>(module, services, steps, 0x16fafd30, "create the tracer");
  auto* console =
      Create<zun::ITraceChannel>(module, services, steps, 0x45d26b24, "create the console channel");
  if (tracer && console) {
    void* raw = nullptr;
    if (steps.Check("ask the tracer for its settings",
                    tracer->QueryInterface(zun::ITracerSettings::kIid, &raw))) {
      auto* settings = static_cast<zun::ITracerSettings*>(raw);
      steps.Check("set the console channel", settings->SetChannel(console));
      steps.Check("limit the tracer to level 500", settings->SetMaxLevel(500));
      char* buffer = nullptr;
      steps.Check("a level-800 record is filtered out", tracer->BeginRecord(800, &buffer, 64),
                  zun::results::kNotMatched);
      if (steps.Check("open a level-300 record", tracer->BeginRecord(300, &buffer, 64))) {
        const char line[] = "zunhost\tthis line went through the module's tracer";
        std::memcpy(buffer, line, sizeof line);
        steps.Check("commit it to the console", tracer->CommitRecord(buffer, 0xFFFFFFFF));
      }
      settings->SetChannel(nullptr);
      settings->Release();
    }
  }
  if (console) console->Release();
  if (tracer) tracer->Release();
}

// A private heap from the allocators factory.
void AllocatorsRoad(const Module& module, HostServices& services, Steps& steps) {
  auto* factory = Create<zun::IAllocatorsFactory>(
      module, services, steps, zun::class_ids::kAllocatorsFactory, "create the allocators factory");
  if (!factory) return;
  zun::IAllocator* allocator = nullptr;
  if (steps.Check("create a zeroing private heap",
                  factory->CreateAllocatorEx(zun::kAllocatorZeroMemory, &allocator))) {
    auto* block = static_cast<unsigned char*>(allocator->Alloc(256));
    bool zeroed = block != nullptr;
    for (int i = 0; zeroed && i < 256; ++i) zeroed = block[i] == 0;
    steps.Check("its blocks come zero-filled",
                zeroed ? zun::results::kOk : zun::results::kUnexpected);
    // The heap goes with its allocator, the block with it.
    allocator->Release();
  }
  factory->Release();
}

}  // namespace zunhost
