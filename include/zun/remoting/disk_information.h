// The disk information interfaces: a machine's logical drives and physical
// disks, and the partitions of a disk. Their objects live in another module
// or process; this module carries their calls (remoting) and implements
// IPhysicalDisk and ILogicalDrive over host objects. The records they fill
// are in zun/serialization/disk_types.h.
//
// Every pointer argument is required (0x80000046 when null), and an output
// interface is stored with one reference the caller releases. The
// enumerators run from before the first item: GetNext moves on and hands out
// the item there (1, "False", and null past the last); GetCurrent hands out
// the item again.
#pragma once

#include <cstdint>
#include <vector>

#include "zun/rtl/iobject.h"
#include "zun/rtl/string.h"
#include "zun/serialization/disk_types.h"

namespace zun {

struct IDiskPartition;
struct IDiskPartitionEnumerator;
struct ILogicalDrive;
struct ILogicalDriveEnumerator;
struct IPhysicalDisk;
struct IPhysicalDiskEnumerator;

struct IDiskPartition : IObject {
  static constexpr iid_t kIid = 0xc37cf79a;
  // The partition's number on its disk.
  virtual result_t GetNumber(std::uint32_t* number) = 0;
  // The logical drive on the partition (null when it has none).
  virtual result_t GetLogicalDrive(ILogicalDrive** drive) = 0;
  virtual result_t GetLocation(DiskPartitionLocation* location) = 0;
  // The partitions inside this one (an extended partition's).
  virtual result_t GetPartitions(IDiskPartitionEnumerator** partitions) = 0;

 protected:
  ~IDiskPartition() = default;
};

struct IDiskPartitionEnumerator : IObject {
  static constexpr iid_t kIid = 0x9215f5ec;
  virtual result_t Reset() = 0;
  virtual result_t GetNext(IDiskPartition** partition) = 0;
  virtual result_t GetCurrent(IDiskPartition** partition) = 0;

 protected:
  ~IDiskPartitionEnumerator() = default;
};

struct IDiskInformation : IObject {
  static constexpr iid_t kIid = 0xba90afad;
  virtual result_t GetLogicalDrives(ILogicalDriveEnumerator** drives) = 0;
  virtual result_t GetPhysicalDisks(IPhysicalDiskEnumerator** disks) = 0;
  // By a drive's root path or volume name.
  virtual result_t GetLogicalDrive(const wstring_t& name, ILogicalDrive** drive) = 0;
  // By a disk's device path.
  virtual result_t GetPhysicalDisk(const wstring_t& name, IPhysicalDisk** disk) = 0;

 protected:
  ~IDiskInformation() = default;
};

struct ILogicalDrive : IObject {
  static constexpr iid_t kIid = 0xbccf76d2;
  // Appends the paths the drive is mounted at.
  virtual result_t GetMountPoints(std::vector<wstring_t>* paths) = 0;
  virtual result_t GetInfo(LogicalDriveInfo* info) = 0;
  // The physical disk the drive lies on.
  virtual result_t GetPhysicalDisk(IPhysicalDisk** disk) = 0;

 protected:
  ~ILogicalDrive() = default;
};

struct ILogicalDriveEnumerator : IObject {
  static constexpr iid_t kIid = 0xf3c0101d;
  virtual result_t Reset() = 0;
  virtual result_t GetNext(ILogicalDrive** drive) = 0;
  virtual result_t GetCurrent(ILogicalDrive** drive) = 0;

 protected:
  ~ILogicalDriveEnumerator() = default;
};

struct IPhysicalDisk : IObject {
  static constexpr iid_t kIid = 0x9890be5d;
  // The bus the disk is attached by (a small number; 0 unknown).
  virtual result_t GetBusType(std::uint32_t* bus_type) = 0;
  virtual result_t GetDevicePath(wstring_t* path) = 0;
  virtual result_t GetGeometry(PhysicalDiskGeometry* geometry) = 0;
  virtual result_t IsRemovable(bool* removable) = 0;
  virtual result_t GetPartitions(IDiskPartitionEnumerator** partitions) = 0;

 protected:
  ~IPhysicalDisk() = default;
};

struct IPhysicalDiskEnumerator : IObject {
  static constexpr iid_t kIid = 0xac667d1a;
  virtual result_t Reset() = 0;
  virtual result_t GetNext(IPhysicalDisk** disk) = 0;
  virtual result_t GetCurrent(IPhysicalDisk** disk) = 0;

 protected:
  ~IPhysicalDiskEnumerator() = default;
};

}  // namespace zun
