#include "host/selftest.h"

#include <cstdio>

#include "host/host_services.h"
#include "zun/system/ps_factory_registry.h"

namespace zunhost {
namespace {

class Steps {
 public:
  // Prints the step and remembers a failure; answers whether it passed.
  bool Check(const char* step, zun::result_t r, zun::result_t expected = zun::results::kOk) {
    const bool ok = r == expected;
    std::printf("[%s] %-58s 0x%08x %s\n", ok ? " ok " : "FAIL", step, static_cast<unsigned>(r),
                Text(r).c_str());
    failed_ |= !ok;
    return ok;
  }
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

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

}  // namespace

int SelfTest(const Module& module) {
  Steps steps;
  HostServices services;
  steps.Check("module may unload before any object", module.can_unload());
  PSFactoryRegistryRoad(module, services, steps);
  steps.Check("the module holds no host service",
              services.outstanding() == 0 ? zun::results::kOk : zun::results::kUnexpected);
  std::printf("%s\n", steps.failed() ? "selftest: FAILED" : "selftest: passed");
  return steps.failed() ? 1 : 0;
}

}  // namespace zunhost
