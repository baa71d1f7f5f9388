// The shared file accessor through the module: a file in a temporary
// directory written twice reads back its second content as version 2.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/steps.h"
#include "zun/file_services/shared_file_accessor.h"

namespace zunhost {

void SharedFileRoad(const Module& module, HostServices& services, Steps& steps) {
  auto* factory = Create<zun::ISharedFileAccessorFactory>(
      module, services, steps, zun::class_ids::kSharedFileAccessorFactory,
      "create the shared file accessor factory (0xcfe29d72)");
  if (!factory) return;
  char dir[] = "/tmp/zunhost-shared-XXXXXX";
  if (mkdtemp(dir)) {
    const std::u16string path = Widen(std::string(dir) + "/shared.dat");
    zun::ISharedFileAccessor* accessor = nullptr;
    zun::result_t r = factory->CreateAccessor(path.c_str(), 1000, &accessor);
    if (zun::Succeeded(r)) {
      zun::PodVector<std::uint8_t> data;
      data.push_back('1');
      r = accessor->Write(&data, 0);
      data[0] = '2';
      if (zun::Succeeded(r)) r = accessor->Write(&data, 1);
      zun::PodVector<std::uint8_t> back;
      std::uint32_t version = 0;
      if (zun::Succeeded(r)) r = accessor->Read(&back, &version);
      if (zun::Succeeded(r) && (version != 2 || back.size() != 1 || back[0] != '2'))
        r = zun::results::kUnexpected;
      accessor->Release();
    }
    steps.Check("write a shared file twice and read version 2", r);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  factory->Release();
  steps.Check("module may unload after the shared file accessor", module.can_unload());
}

}  // namespace zunhost
