// zunhost: loads Corvane_services.so as any host would and drives it.
//
//   zunhost [--module PATH] classes    every class id and the module's answer
//   zunhost [--module PATH] [--trace-dir DIR] [--data DIR] selftest
//                                         "%Data%" of the host's environment
//                                         service: DIR, else the module's
//                                         directory
//                                      the main road of every built subsystem,
//                                      tracing into DIR through the module
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/host_services.h"
#include "host/objects/host_object_system.h"
#include "host/objects/host_services.h"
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

// This program's file (not /proc/self/exe itself: under a tool such as
// valgrind that names the tool, while readlink answers the program).
std::string ProgramPath(const char* argv0) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, n) : std::string(argv0);
}

// Beside the program in a build tree; where `cmake --install` put it, seen
// from the program, in an installed one.
std::string DefaultModulePath(const std::string& program) {
  auto slash = program.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : program.substr(0, slash);
  const std::string beside = dir + "/Corvane_services.so";
  if (access(beside.c_str(), F_OK) == 0) return beside;
  return dir + "/" ZUN_INSTALLED_MODULE_DIR "/Corvane_services.so";
}

int ListClasses(const Module& module) {
  HostServices services;
  // The host's object system, which the file factories and host object
  // proxies are served for.
  zun::host::HostObjectSystem objects({});
  zun::IServiceLocator* host_objects = nullptr;
  if (zun::Succeeded(zun::host::CreateHostObjectsLocator(&objects, &services, module.get_factory,
                                                         &host_objects)))
    services.Offer(host_objects);
  for (const zun::ModuleComponent& component : zun::kModuleComponents) {
    for (zun::clsid_t id : component.class_ids) {
      zun::IObjectFactory* factory = nullptr;
      const zun::result_t r = module.get_factory(&services, id, &factory);
      std::printf("0x%08x  %-44s 0x%08x %s\n", id, component.name, static_cast<unsigned>(r),
                  Text(r).c_str());
    }
  }
  services.Offer(nullptr);
  if (host_objects) host_objects->Release();
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: zunhost [--module PATH] [--trace-dir DIR] [--data DIR] classes|selftest\n");
  return 2;
}

}  // namespace
}  // namespace zunhost

int main(int argc, char** argv) {
  const std::string program = zunhost::ProgramPath(argv[0]);
  std::string path = zunhost::DefaultModulePath(program);
  int arg = 1;
  std::string trace_dir;
  std::string data;
  while (arg + 1 < argc && argv[arg][0] == '-') {
    if (std::strcmp(argv[arg], "--module") == 0) {
      path = argv[arg + 1];
    } else if (std::strcmp(argv[arg], "--trace-dir") == 0) {
      trace_dir = argv[arg + 1];
    } else if (std::strcmp(argv[arg], "--data") == 0) {
      data = argv[arg + 1];
    } else {
      return zunhost::Usage();
    }
    arg += 2;
  }
  // The self test's second process: "serve-scheduler FD".
  const bool serving = arg + 2 == argc && std::strcmp(argv[arg], "serve-scheduler") == 0;
  if (arg + 1 != argc && !serving) return zunhost::Usage();
  const std::string command = argv[arg];

  if (data.empty()) data = std::filesystem::path(path).parent_path().string();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "zunhost: cannot load %s: %s\n", path.c_str(), dlerror());
    return 1;
  }
  zunhost::Module module{
      reinterpret_cast<zunGetObjectFactory_t>(dlsym(handle, "zunGetObjectFactory")),
      reinterpret_cast<zunCanUnloadModule_t>(dlsym(handle, "zunCanUnloadModule")), path.c_str(),
      program.c_str(), data.c_str()};
  if (!module.get_factory || !module.can_unload) {
    std::fprintf(stderr, "zunhost: %s lacks the module exports\n", path.c_str());
    return 1;
  }

  int status;
  if (command == "classes")
    status = zunhost::ListClasses(module);
  else if (command == "selftest")
    status = zunhost::SelfTest(module, trace_dir);
  else if (serving)
    status = zunhost::ServeScheduler(module, std::atoi(argv[arg + 1]));
  else
    status = zunhost::Usage();

  if (module.can_unload() == zun::results::kOk) dlclose(handle);
  return status;
}
