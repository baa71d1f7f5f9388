#include "platform/storage_device/storage_device.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/system_root/system_root.h"

namespace zun::platform {
namespace {

// Device mapper over md over a partition is three steps; more is a loop.
constexpr int kMaxStackDepth = 8;
constexpr std::uint32_t kDescriptorHeader = 36;
constexpr unsigned kCdromMajor = 11;

std::string FirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return std::nullopt;
  return std::string(resolved);
}

std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }

std::string DevicePath(unsigned major, unsigned minor) {
  return SystemFilePath("/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
}

// The first entry of `dir` in name order, empty when there is none.
std::string FirstEntry(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(d)) {
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    ::closedir(d);
  }
  if (names.empty()) return {};
  return *std::min_element(names.begin(), names.end());
}

// The sysfs directory of the whole disk under the block device `major`:`minor`.
std::optional<std::string> WholeDisk(unsigned major, unsigned minor) {
  std::optional<std::string> dir = RealPath(DevicePath(major, minor));
  for (int depth = 0; dir && depth < kMaxStackDepth; ++depth) {
    if (Exists(*dir + "/partition")) {
      dir = Parent(*dir);
      continue;
    }
    const std::string slave = FirstEntry(*dir + "/slaves");
    if (slave.empty()) return dir;
    dir = RealPath(*dir + "/slaves/" + slave);
  }
  return std::nullopt;
}

bool DeviceNumbers(const std::string& disk_dir, unsigned* major, unsigned* minor) {
  return std::sscanf(FirstLine(disk_dir + "/dev").c_str(), "%u:%u", major, minor) == 2;
}

std::optional<std::string> DiskOfPath(const std::string& path, std::uint32_t* error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    *error = errno == ENOTDIR ? kErrorPathNotFound : Win32ErrorFromErrno(errno);
    return std::nullopt;
  }
  std::optional<std::string> disk = WholeDisk(::major(info.st_dev), ::minor(info.st_dev));
  if (!disk) *error = kErrorInvalidFunction;
  return disk;
}

std::string DescriptorForm(const std::string& serial) {
  std::string swapped = serial;
  for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  std::string hex;
  for (const unsigned char c : swapped) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  return hex;
}

std::string SerialOf(unsigned major, unsigned minor, const std::string& disk_dir) {
  std::ifstream udev(SystemFilePath("/run/udev/data/b" + std::to_string(major) + ":" +
                                    std::to_string(minor)));
  std::string line;
  constexpr std::string_view kKey = "E:ID_SERIAL_SHORT=";
  while (std::getline(udev, line)) {
    if (line.rfind(kKey, 0) == 0) return line.substr(kKey.size());
  }
  return FirstLine(disk_dir + "/device/serial");
}

void PutWord(std::uint8_t* buffer, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) buffer[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::uint32_t GetDriveType(std::string_view root_path) {
  std::string path(root_path);
  if (!path.empty() && path.back() == '\\') path.pop_back();
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return kDriveNoRootDir;
  const std::optional<std::string> disk = WholeDisk(::major(info.st_dev), ::minor(info.st_dev));
  if (!disk) {
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0) return kDriveUnknown;
    switch (static_cast<unsigned long>(fs.f_type)) {
      case 0x6969:      // NFS
      case 0x517B:      // SMB
      case 0xFF534D42:  // CIFS
      case 0xFE534D42:  // SMB2
        return kDriveRemote;
      case 0x01021994:  // tmpfs
      case 0x858458F6:  // ramfs
        return kDriveRamdisk;
      default:
        return kDriveUnknown;
    }
  }
  unsigned major = 0, minor = 0;
  if (DeviceNumbers(*disk, &major, &minor) && major == kCdromMajor) return kDriveCdrom;
  const std::string removable = FirstLine(*disk + "/removable");
  if (removable == "1") return kDriveRemovable;
  if (removable == "0") return kDriveFixed;
  return kDriveUnknown;
}

bool GetVolumeDiskNumber(const std::string& path, std::uint32_t* disk) {
  std::uint32_t error = 0;
  const std::optional<std::string> dir = DiskOfPath(path, &error);
  unsigned major = 0, minor = 0;
  if (!dir) return FailWith(error);
  if (!DeviceNumbers(*dir, &major, &minor)) return FailWith(kErrorInvalidFunction);
  *disk = (major << 20) | minor;
  return true;
}

bool QueryStorageDeviceDescriptor(std::uint32_t disk, std::uint8_t* buffer, std::uint32_t size) {
  const unsigned major = disk >> 20;
  const unsigned minor = disk & 0xFFFFF;
  const std::optional<std::string> dir = RealPath(DevicePath(major, minor));
  if (!dir) return FailWith(kErrorFileNotFound);
  const std::string serial = DescriptorForm(SerialOf(major, minor, *dir));
  const std::uint32_t needed =
      kDescriptorHeader + (serial.empty() ? 0 : static_cast<std::uint32_t>(serial.size()) + 1);
  if (!buffer || size < needed) return FailWith(kErrorMoreData);
  std::memset(buffer, 0, kDescriptorHeader);
  PutWord(buffer, 0, kDescriptorHeader);
  PutWord(buffer, 4, needed);
  buffer[10] = FirstLine(*dir + "/removable") == "1" ? 1 : 0;
  if (!serial.empty()) {
    PutWord(buffer, 24, kDescriptorHeader);
    std::memcpy(buffer + kDescriptorHeader, serial.c_str(), serial.size() + 1);
  }
  return true;
}

}  // namespace zun::platform
