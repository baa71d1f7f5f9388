// The smallest host: built against an installed tree alone, it loads the
// installed module, creates the root service locator and traces one line
// through the root's tracer.
#include <dlfcn.h>

#include <cstdio>

#include "zun/module.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/trace_formatter.h"
#include "zun/system/root_locator.h"

int main() {
  void* module = dlopen(ZUN_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (!module) return std::fprintf(stderr, "%s\n", dlerror()), 1;
  auto get = reinterpret_cast<zunGetObjectFactory_t>(dlsym(module, "zunGetObjectFactory"));
  auto can_unload = reinterpret_cast<zunCanUnloadModule_t>(dlsym(module, "zunCanUnloadModule"));
  zun::IObjectFactory* factory = nullptr;
  zun::InterfacePtr<zun::IServiceLocator> root;
  zun::InterfacePtr<zun::ITracer> tracer;
  zun::result_t r = get(nullptr, zun::class_ids::kRootServiceLocator, &factory);
  if (zun::Succeeded(r)) r = factory->CreateInstance(nullptr, zun::IServiceLocator::kIid, root.OutVoid());
  if (zun::Succeeded(r)) r = root->GetInterface(zun::ITracer::kIid, 0, tracer.OutVoid());
  ZUN_TRACE_NOTICE(tracer.get()) << "a host outside the tree made the root: " << zun::Hex(r);
  std::printf("root service locator: 0x%08x\n", static_cast<unsigned>(r));
  tracer.reset();
  root.reset();
  if (can_unload() == zun::results::kOk) dlclose(module);
  return zun::Succeeded(r) ? 0 : 1;
}
