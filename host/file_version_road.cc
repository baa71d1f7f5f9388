// File version information through the module: this program is an ELF
// file, which has no MZ header, so the loader answers 0x8000005a.
#include "host/file_stream.h"
#include "host/steps.h"
#include "zun/file_services/file_version_info.h"

namespace zunhost {

void FileVersionRoad(const Module& module, HostServices& services, Steps& steps) {
  auto* loader = Create<zun::IFileVersionInfoLoader>(
      module, services, steps, zun::class_ids::kFileVersionInfo,
      "create the file version information loader (0x4c090ac5)");
  if (!loader) return;
  FileStream program(module.program, FileStream::ReadOnly{});
  zun::IFileVersionInfo* info = nullptr;
  const zun::result_t r =
      program.is_open() ? loader->Load(&program, &info) : zun::results::kFileNotFound;
  if (info) info->Release();
  steps.Check("ask this program for its version: not a PE or NE image", r,
              zun::results::kInvalidSignature);
  loader->Release();
  steps.Check("module may unload after the version loader", module.can_unload());
}

}  // namespace zunhost
