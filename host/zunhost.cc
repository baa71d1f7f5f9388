// zunhost: loads Corvane_services.so as any host would and drives it.
//
//   zunhost [--module PATH] classes    every class id and the module's answer
//   zunhost [--module PATH] [--trace-dir DIR] selftest
//                                      the main road of every built subsystem,
//                                      tracing into DIR through the module
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host_services.h"
#include "host/selftest.h"
#include "zun/module.h"
#include "zun/module_classes.h"
#include "zun/rtl/result_texts.h"

namespace zunhost {

std::string Text(zun::result_t code) {
  std::string text;
  for (const char16_t* p = zun::ResultText(code); *p; ++p) text.push_back(static_cast<char>(*p));
  return text;
}

namespace {

std::string DefaultModulePath(const char* argv0) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, n) : std::string(argv0);
  auto slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : dir.substr(0, slash);
  return dir + "/Corvane_services.so";
}

int ListClasses(const Module& module) {
  HostServices services;
  for (const zun::ModuleComponent& component : zun::kModuleComponents) {
    for (zun::clsid_t id : component.class_ids) {
      zun::IObjectFactory* factory = nullptr;
      const zun::result_t r = module.get_factory(&services, id, &factory);
      std::printf("0x%08x  %-44s 0x%08x %s\n", id, component.name, static_cast<unsigned>(r),
                  Text(r).c_str());
    }
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: zunhost [--module PATH] [--trace-dir DIR] classes|selftest\n");
  return 2;
}

}  // namespace
}  // namespace zunhost

int main(int argc, char** argv) {
  std::string path = zunhost::DefaultModulePath(argv[0]);
  int arg = 1;
  std::string trace_dir;
  while (arg + 1 < argc && argv[arg][0] == '-') {
    if (std::strcmp(argv[arg], "--module") == 0) {
      path = argv[arg + 1];
    } else if (std::strcmp(argv[arg], "--trace-dir") == 0) {
      trace_dir = argv[arg + 1];
    } else {
      return zunhost::Usage();
    }
    arg += 2;
  }
  if (arg + 1 != argc) return zunhost::Usage();
  const std::string command = argv[arg];

  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "zunhost: cannot load %s: %s\n", path.c_str(), dlerror());
    return 1;
  }
  zunhost::Module module{
      reinterpret_cast<zunGetObjectFactory_t>(dlsym(handle, "zunGetObjectFactory")),
      reinterpret_cast<zunCanUnloadModule_t>(dlsym(handle, "zunCanUnloadModule"))};
  if (!module.get_factory || !module.can_unload) {
    std::fprintf(stderr, "zunhost: %s lacks the module exports\n", path.c_str());
    return 1;
  }

  int status;
  if (command == "classes")
    status = zunhost::ListClasses(module);
  else if (command == "selftest")
    status = zunhost::SelfTest(module, trace_dir);
  else
    status = zunhost::Usage();

  if (module.can_unload() == zun::results::kOk) dlclose(handle);
  return status;
}
