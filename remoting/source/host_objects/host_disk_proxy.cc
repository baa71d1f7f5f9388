#include "remoting/source/host_objects/host_disk_proxy.h"

#include <array>

#include "remoting/source/host_objects/file_io_proxy_getter.h"
#include "remoting/source/host_objects/host_root.h"
#include "remoting/source/host_objects/host_translations.h"
#include "remoting/source/host_objects/host_values.h"
#include "zun/rtl/file_flags.h"

namespace zun::remoting {
namespace {

namespace properties = host::properties;

struct BusRow {
  std::uint32_t host;
  std::uint32_t framework;
};

constexpr std::array<BusRow, 7> kBusRows{{
    {2, 2},
    {7, 1},
    {18, 7},
    {31, 4},
    {45, 5},
    {48, 6},
    {51, 3},
}};

// The root's framework locator (its property kFrameworkLocator).
result_t RootLocator(InterfacePtr<IServiceLocator>& locator) noexcept {
  host::HostRoot* root = HostRootObject();
  if (!root) return results::kNotInitialized;
  host::HostValue value;
  if (result_t r = HostCodeTranslation(root->GetProperty(properties::kFrameworkLocator, &value));
      Failed(r))
    return r;
  if (value.type != host::HostValueType::kFrameworkObject)
    return value.type == host::HostValueType::kEmpty ? results::kNotMatched : results::kInvalidType;
  auto held = InterfacePtr<IObject>::Adopt(value.framework);
  if (!held) return results::kNotMatched;
  return held.As(locator);
}

}  // namespace

std::uint32_t BusTypeFromHost(std::uint32_t host_bus) noexcept {
  for (const BusRow& row : kBusRows) {
    if (row.host == host_bus) return row.framework;
  }
  return 0;
}

result_t HostDiskProxy::GetBusType(std::uint32_t* bus_type) noexcept {
  if (!bus_type) return results::kInvalidArgument;
  host::HostObject* object = attached().get();
  if (!object) return results::kPlatformUnspecified;
  std::uint32_t host_bus = 0;
  if (result_t r = ReadHostNumber(object, properties::kBusKind, &host_bus); Failed(r)) return r;
  *bus_type = BusTypeFromHost(host_bus);
  return results::kOk;
}

result_t HostDiskProxy::GetGeometry(PhysicalDiskGeometry* geometry) noexcept {
  if (!geometry) return results::kInvalidArgument;
  host::HostObject* object = attached().get();
  if (!object) return results::kPlatformUnspecified;
  if (result_t r = ReadHostNumber(object, properties::kCylinders, &geometry->Cylinders); Failed(r))
    return r;
  if (result_t r =
          ReadHostNumber(object, properties::kTracksPerCylinder, &geometry->TracksPerCylinder);
      Failed(r))
    return r;
  if (result_t r = ReadHostNumber(object, properties::kSectorsPerTrack, &geometry->SectorsPerTrack);
      Failed(r))
    return r;
  return ReadHostNumber(object, properties::kBytesPerSector, &geometry->BytesPerSector);
}

result_t HostDiskProxy::IsRemovable(bool* removable) noexcept {
  if (!removable) return results::kInvalidArgument;
  host::HostObject* object = attached().get();
  if (!object) return results::kPlatformUnspecified;
  std::uint64_t value = 0;
  if (result_t r = ReadHostNumber(object, properties::kRemovable, &value); Failed(r)) return r;
  *removable = value != 0;
  return results::kOk;
}

result_t HostDiskProxy::GetPhysicalDisk(IPhysicalDisk** disk) noexcept {
  if (!disk) return results::kInvalidArgument;
  *disk = nullptr;
  host::HostObject* object = attached().get();
  if (!object) return results::kPlatformUnspecified;
  InterfacePtr<IServiceLocator> locator;
  if (result_t r = RootLocator(locator); Failed(r)) return r;
  InterfacePtr<IObjectFactory> factory;
  if (result_t r =
          GetFileIoProxyFactory(locator.get(), class_ids::kNfioHostFileFactory, factory.Out());
      Failed(r))
    return r;
  InterfacePtr<INfioHostFileFactory> files;
  if (result_t r =
          factory->CreateInstance(locator.get(), INfioHostFileFactory::kIid, files.OutVoid());
      Failed(r))
    return r;
  wstring_t name;
  if (result_t r = ReadHostString(object, properties::kName, &name); Failed(r)) return r;
  InterfacePtr<IIO> io;
  if (result_t r = files->OpenFileSecondKind(name.c_str(), file_flags::ReadAccess, io.Out());
      Failed(r))
    return r;
  return io->QueryInterface(IPhysicalDisk::kIid, reinterpret_cast<void**>(disk));
}

}  // namespace zun::remoting
