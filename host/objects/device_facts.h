// What the system's device tree (sysfs: <tree>/class/block/<name>) tells of
// a block device: whether it is a partition and of which disk, its size,
// and of its disk the logical block size, whether it is removable, the
// model text and the bus it hangs on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zun/host/host_objects.h"

namespace zun::host {

struct DeviceFacts {
  std::string name;  // the device's own name ("sda1")
  std::string disk;  // its whole disk ("sda"; the same for a disk)
  bool partition = false;
  std::uint64_t size_bytes = 0;
  std::uint32_t logical_block_size = 512;
  bool removable = false;
  std::string model;
  // bus_kinds; none for a device that hangs on no bus the host knows
  // (loop, RAM, virtio, device-mapper, ...).
  std::optional<std::uint32_t> bus;
};

// `name` is a device name, optionally after "/dev/". 0, kObjectNotFound when
// the tree has no such device, kInvalidArgument for a name that cannot be
// one, 0x80000041 when memory runs out.
host_code_t ReadDeviceFacts(const std::string& tree, const std::string& name,
                            DeviceFacts* facts) noexcept;

// The bus of a disk from its resolved device path ("/sys/devices/.../ata1/
// host0/.../block/sda") and its SCSI device type (5 for an optical drive).
std::optional<std::uint32_t> BusFromDevicePath(const std::string& path,
                                               std::optional<int> scsi_type);

}  // namespace zun::host
