// The module's file factory over the host's own object system: a temporary
// file opened by name comes back as a stream of the module's file proxy, on
// which writes, seeks and reads go to the real file.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/objects/host_object_system.h"
#include "host/objects/host_services.h"
#include "host/steps.h"
#include "zun/remoting/host_object_proxies.h"
#include "zun/rtl/iio.h"

namespace zunhost {

void HostObjectsRoad(const Module& module, zun::IServiceLocator* root, Steps& steps) {
  // A module keeps the root of the object system it was handed for the rest
  // of the process, so the system lives as long.
  static zun::host::HostObjectSystem objects({});
  if (!steps.Check("offer the host's object system through the root",
                   zun::host::ConnectHostObjects(root, objects, module.get_factory)))
    return;
  char dir[] = "/tmp/zunhost-objects-XXXXXX";
  if (mkdtemp(dir)) {
    const std::u16string path = Widen(std::string(dir) + "/through host objects.bin");
    zun::IObjectFactory* factory = nullptr;
    void* raw = nullptr;
    zun::result_t r = module.get_factory(root, zun::class_ids::kNfioFileFactory, &factory);
    if (zun::Succeeded(r)) r = factory->CreateInstance(root, zun::INfioFileFactory::kIid, &raw);
    if (steps.Check("create the file factory over host objects", r)) {
      auto* files = static_cast<zun::INfioFileFactory*>(raw);
      zun::IIO* io = nullptr;
      constexpr std::uint32_t kReadWrite = 3, kCreateNew = 2;
      if (steps.Check("open a new file by name as a host object",
                      files->CreateFileW(path.c_str(), kReadWrite, 0, kCreateNew, 0, &io))) {
        std::uint32_t done = 0;
        steps.Check("write through the host object", io->Write("host objects", 12, &done));
        std::uint64_t position = 0;
        steps.Check("seek back to the start", io->Seek(0, 0, &position));
        char read[12] = {};
        r = io->Read(read, sizeof read, &done);
        if (zun::Succeeded(r) && (done != 12 || std::memcmp(read, "host objects", 12) != 0))
          r = zun::results::kUnexpected;
        steps.Check("read the bytes back", r);
        io->Release();
      }
      files->Release();
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // The system lets go of the root, which can close then.
  objects.SetFrameworkLocator(nullptr);
}

}  // namespace zunhost
