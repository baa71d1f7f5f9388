#include "host/selftest.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/steps.h"

namespace zunhost {

int SelfTest(const Module& module, const std::string& trace_dir) {
  // The registry layer keeps its files under $XDG_CONFIG_HOME; the self test
  // writes into a directory of its own.
  char config[] = "/tmp/zunhost-config-XXXXXX";
  if (mkdtemp(config)) setenv("XDG_CONFIG_HOME", config, 1);
  Steps steps;
  HostServices services;
  steps.Check("module may unload before any object", module.can_unload());
  PSFactoryRegistryRoad(module, services, steps);
  TracerRoad(module, services, steps);
  AllocatorsRoad(module, services, steps);
  DnsClientRoad(module, services, steps);
  FileHasherRoad(module, services, steps);
  FileSignatureRoad(module, services, steps);
  SecureLogicRoad(module, services, steps);
  PackedIoRoad(module, services, steps);
  KeyValueStorageRoad(module, services, steps);
  FileVersionRoad(module, services, steps);
  UrlNormalizerRoad(module, services, steps);
  ProxyRoad(module, services, steps);
  PersistentQueueRoad(module, services, steps);
  NetworkInfoRoad(module, services, steps);
  // The trace of the root's road goes into files of the module's rotating
  // channel; a temporary directory unless the caller names one.
  std::string dir = trace_dir;
  char scratch[] = "/tmp/zunhost-trace-XXXXXX";
  const bool temporary = dir.empty() && mkdtemp(scratch);
  if (temporary) dir = scratch;
  RootRoad(module, services, steps, dir);
  steps.Check("the trace files begin with the trace file header",
              TraceFilesHaveHeader(dir) ? zun::results::kOk : zun::results::kNotFound);
  if (temporary) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  steps.Check("module may unload after every road", module.can_unload());
  steps.Check("the module holds no host service",
              services.outstanding() == 0 ? zun::results::kOk : zun::results::kUnexpected);
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
  std::printf("%s\n", steps.failed() ? "selftest: FAILED" : "selftest: passed");
  return steps.failed() ? 1 : 0;
}

}  // namespace zunhost
