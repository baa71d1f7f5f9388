// A device tree laid out as the system's (devices/... with class/block/<name>
// links into it) in a temporary directory, with a disk on each bus the host
// tells apart.
#pragma once

#include <filesystem>
#include <string>

#include "host/objects/tests/host_test_support.h"

namespace zun::host::testing {

class FakeDeviceTree {
 public:
  FakeDeviceTree() {
    namespace fs = std::filesystem;
    fs::create_directories(root() + "/class/block");
    const std::string ata = "devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
    Disk("sda", ata, 2097152, 512, false, "Fake Disk  ", 0);
    Partition("sda", "sda1", ata, 1024000);
    Disk("sr0", "devices/pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0", 0, 2048, true,
         "Fake Optical", 5);
    Disk("sdb", "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0",
         4194304, 4096, true, "Stick", 0);
    Disk("sdc", "devices/platform/host2/target2:0:0/2:0:0:0", 8192, 512, false, "Array", 0);
    Disk("nvme0n1", "devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0", 1000, 512, false, "",
         -1);
    Disk("loop0", "devices/virtual", 0, 512, false, "", -1);
  }

  std::string root() const { return dir_.path() + "/sys"; }

 private:
  // A disk at <parent>/block/<name>; a parent of a SCSI device gets the
  // model and type a SCSI device has, and `device` points at it.
  void Disk(const std::string& name, const std::string& parent, std::uint64_t sectors,
            std::uint32_t block_size, bool removable, const std::string& model, int type) {
    namespace fs = std::filesystem;
    const std::string dir = root() + "/" + parent + "/block/" + name;
    fs::create_directories(dir + "/queue");
    WriteFile(dir + "/size", std::to_string(sectors) + "\n");
    WriteFile(dir + "/queue/logical_block_size", std::to_string(block_size) + "\n");
    WriteFile(dir + "/removable", removable ? "1\n" : "0\n");
    if (type >= 0) {
      WriteFile(root() + "/" + parent + "/model", model + "\n");
      WriteFile(root() + "/" + parent + "/type", std::to_string(type) + "\n");
      fs::create_directory_symlink("../..", dir + "/device");
    }
    fs::create_directory_symlink("../../" + parent + "/block/" + name,
                                 root() + "/class/block/" + name);
  }

  void Partition(const std::string& disk, const std::string& name, const std::string& parent,
                 std::uint64_t sectors) {
    namespace fs = std::filesystem;
    const std::string dir = root() + "/" + parent + "/block/" + disk + "/" + name;
    fs::create_directories(dir);
    WriteFile(dir + "/size", std::to_string(sectors) + "\n");
    WriteFile(dir + "/partition", "1\n");
    fs::create_directory_symlink("../../" + parent + "/block/" + disk + "/" + name,
                                 root() + "/class/block/" + name);
  }

  TempDir dir_;
};

}  // namespace zun::host::testing
