// The disk structures of hardware information, as the preset registries
// describe them.
#pragma once

#include <cstdint>

#include "zun/serialization/describe.h"

namespace zun {

struct PhysicalDiskGeometry {
  std::uint64_t Cylinders = 0;
  std::uint32_t TracksPerCylinder = 0;
  std::uint32_t SectorsPerTrack = 0;
  std::uint32_t BytesPerSector = 0;
};

struct DiskPartitionLocation {
  std::uint64_t FirstSector = 0;
  std::uint64_t LastSector = 0;
};

struct LogicalDriveInfo {
  std::uint32_t DeviceType = 0;
  std::uint32_t SerialNumber = 0;
  std::uint32_t FileSystemType = 0;
  std::uint32_t Clusters = 0;
  std::uint32_t BytesPerCluster = 0;
  bool Bootable = false;
  bool Removable = false;
};

static_assert(sizeof(PhysicalDiskGeometry) == 24);
static_assert(sizeof(DiskPartitionLocation) == 16);
static_assert(sizeof(LogicalDriveInfo) == 24);

ZUN_DECLARE_SERIALIZABLE(PhysicalDiskGeometry, 0xa263242d)
ZUN_DECLARE_SERIALIZABLE(DiskPartitionLocation, 0xb2a50d78)
ZUN_DECLARE_SERIALIZABLE(LogicalDriveInfo, 0xe29cd1eb)

}  // namespace zun
