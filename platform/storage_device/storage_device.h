// Drives and the disks they lie on (GetDriveTypeW, the disk extents of a
// volume, the storage device descriptor of a disk), from sysfs and udev.
//
// A drive is a mount path: the device of the file system that holds it
// (st_dev) leads through /sys/dev/block/<major>:<minor> to a block device,
// and from a partition to its disk, from a device mapper or md device to the
// first of its slaves/ (in name order), until a whole disk is reached. The
// files under /sys and /run/udev are read below the system root
// (system_root.h); the mount path itself is not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zun::platform {

inline constexpr std::uint32_t kDriveUnknown = 0;
inline constexpr std::uint32_t kDriveNoRootDir = 1;
inline constexpr std::uint32_t kDriveRemovable = 2;
inline constexpr std::uint32_t kDriveFixed = 3;
inline constexpr std::uint32_t kDriveRemote = 4;
inline constexpr std::uint32_t kDriveCdrom = 5;
inline constexpr std::uint32_t kDriveRamdisk = 6;

// The kind of the drive at `root_path` (UTF-8), one trailing backslash (the
// root marker of the original call) dropped: no root dir for a path that
// does not exist; remote for network file systems and RAM disk for tmpfs and
// ramfs, which have no block device; otherwise by the disk: CD-ROM for an
// optical one, removable when its `removable` flag is 1, fixed when it is 0.
// Unknown when no disk can be found.
std::uint32_t GetDriveType(std::string_view root_path);

// The number of the whole disk that holds `path`: major * 2^20 + minor of
// its device. False with the last error 2 or 3 for a missing path, 1 when
// no disk can be found for it.
bool GetVolumeDiskNumber(const std::string& path, std::uint32_t* disk);

// The storage device descriptor of `disk`, as the device property query
// fills it: the version and the size (36 and 36 + the serial text) at 0 and
// 4, the removable flag at 10, the offset of the serial text at 24 (0 when
// the disk reports none) and the text, zero-terminated, at that offset. The
// serial is udev's ID_SERIAL_SHORT, else device/serial, in the form disks
// report it: its bytes swapped in pairs, as hexadecimal text. The rest of
// `buffer` is left as it was. False with the last error 2 for a disk that
// is not there, 234 when `size` is too small for the descriptor.
bool QueryStorageDeviceDescriptor(std::uint32_t disk, std::uint8_t* buffer, std::uint32_t size);

}  // namespace zun::platform
