// Block devices as host objects: the facts read from a device tree laid out
// as the system's in a temporary directory, and from the system's own.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/objects/device_facts.h"
#include "host/objects/host_object_system.h"
#include "host/objects/tests/fake_device_tree.h"

namespace zun::host::testing {
namespace {

// Checks block devices end to end, first how a resolved device path names its bus, then the facts
// read from a device tree, then host objects built on those facts. The object tests share a fake
// tree and a host object system rooted in it. An object is created, given its name and kind, and
// finished, and its properties carry the facts after that. The caller closes it whatever finishing
// answered, since teardown counts the objects still open. The last test reads the real /sys and
// skips where no block device is visible.
TEST(BusFromDevicePath, NamesTheOutermostTransport) {
  struct Case {
    const char* path;
    // The device type decides between variants of one transport: an ata path with type 0 gives
    // kAta, the same kind of path with type 5 gives kAtapi.
    std::optional<int> type;
    // Empty when no known transport is on the path, as for loop0 and virtio. A SCSI address alone
    // gives kScsi, but the usb, fw, rport and ata rows have one too, so those more specific parts
    // must win over it.
    std::optional<std::uint32_t> bus;
  };
  const Case cases[] = {
      {"/sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda", 0,
       bus_kinds::kAta},
      {"/sys/devices/pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0/block/sr0", 5,
       bus_kinds::kAtapi},
      {"/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb",
       0, bus_kinds::kUsb},
      {"/sys/devices/pci0000:00/0000:00:1c.0/fw1/fw1.0/host7/target7:0:0/7:0:0:0/block/sdd", 0,
       bus_kinds::kIeee1394},
      {"/sys/devices/pci0000:00/0000:05:00.0/host3/rport-3:0-0/target3:0:0/3:0:0:0/block/sde", 0,
       bus_kinds::kFibre},
      {"/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", std::nullopt,
       bus_kinds::kNvme},
      {"/sys/devices/platform/host2/target2:0:0/2:0:0:0/block/sdc", 0, bus_kinds::kScsi},
      {"/sys/devices/virtual/block/loop0", std::nullopt, std::nullopt},
      {"/sys/devices/pci0000:00/0000:00:04.0/virtio1/block/vda", std::nullopt, std::nullopt},
      // A directory that merely starts like a bus is none.
      {"/tmp/hostobj/devices/virtual/block/ram0", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(BusFromDevicePath(c.path, c.type), c.bus) << c.path;
}

// The partition's directory holds its own size and a partition mark, so block size, model, bus and
// removable must come from the disk directory above it. The model is written with trailing blanks,
// which the reader has to trim.
TEST(ReadDeviceFacts, APartitionReportsItsDisk) {
  FakeDeviceTree tree;
  DeviceFacts facts;
  ASSERT_EQ(ReadDeviceFacts(tree.root(), "/dev/sda1", &facts), host_codes::kOk);
  EXPECT_EQ(facts.name, "sda1");
  EXPECT_EQ(facts.disk, "sda");
  EXPECT_TRUE(facts.partition);
  // The size file counts units of 512 bytes: 1024000 * 512 = 524288000 bytes.
  EXPECT_EQ(facts.size_bytes, 1024000ull * 512);
  EXPECT_EQ(facts.logical_block_size, 512u);
  EXPECT_EQ(facts.model, "Fake Disk");
  EXPECT_EQ(facts.bus, bus_kinds::kAta);
  EXPECT_FALSE(facts.removable);

  // Reuses the same facts on purpose: partition and disk still hold sda1's values, so the read
  // must overwrite them. A bare name works as well as a /dev/ path.
  ASSERT_EQ(ReadDeviceFacts(tree.root(), "sdb", &facts), host_codes::kOk);
  EXPECT_FALSE(facts.partition);
  EXPECT_EQ(facts.disk, "sdb");
  EXPECT_EQ(facts.logical_block_size, 4096u);
  EXPECT_TRUE(facts.removable);
  EXPECT_EQ(facts.bus, bus_kinds::kUsb);

  // A well-formed name with no entry is not found, while a name that is empty, has a further slash
  // or is a dot entry is refused as an argument. That keeps a name from leading out of
  // class/block.
  EXPECT_EQ(ReadDeviceFacts(tree.root(), "sdz", &facts), host_codes::kObjectNotFound);
  for (const char* bad : {"", "..", ".", "sda/sda1", "/dev/", "../class"})
    EXPECT_EQ(ReadDeviceFacts(tree.root(), bad, &facts), host_codes::kInvalidArgument) << bad;
}

class DeviceObjectTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(system_.objects_open(), 0u); }

  // Opens `name` as `kind`; null when the root refuses.
  HostIO* Open(const std::u16string& name, std::uint32_t kind, host_code_t* done) {
    HostObject* object = nullptr;
    // On this path *done stays as the caller set it.
    if (system_.root()->sysCreateObject(&object, host_iids::kIO, plugins::kDevice, 0) !=
        host_codes::kOk)
      return nullptr;
    EXPECT_EQ(SetText(object, properties::kFullName, name), host_codes::kOk);
    EXPECT_EQ(object->SetProperty(properties::kDeviceKind, HostValue::UInt32(kind)),
              host_codes::kOk);
    *done = object->sysCreateObjectDone();
    // The cast relies on kIO having been the interface asked for. The object is returned even when
    // finishing failed, so the caller still has to close it.
    return static_cast<HostIO*>(object);
  }

  // Declared before system_, which takes its root, and so also destroyed after it.
  FakeDeviceTree tree_;
  HostObjectSystem system_{{"", tree_.root()}};
};

TEST_F(DeviceObjectTest, ThePhysicalDiskOfAPartitionIsItsWholeDisk) {
  host_code_t done = 0;
  HostIO* disk = Open(u"sda1", device_kinds::kPhysicalDisk, &done);
  ASSERT_NE(disk, nullptr);
  ASSERT_EQ(done, host_codes::kExisted);
  EXPECT_EQ(GetText(disk, properties::kName), u"sda");
  EXPECT_EQ(GetText(disk, properties::kFullName), u"/dev/sda");
  EXPECT_EQ(GetText(disk, properties::kModel), u"Fake Disk");
  // The whole disk's 2097152 * 512 = 1073741824 bytes, not the partition's 524288000, although
  // sda1 was the name given.
  EXPECT_EQ(GetValue(disk, properties::kSizeInBytes).number, 2097152ull * 512);
  // The geometry is made up from the size: one cylinder is 255 * 63 * 512 = 8225280 bytes, so the
  // disk has 130 whole cylinders and the rest is dropped.
  EXPECT_EQ(GetValue(disk, properties::kCylinders).number, 2097152ull * 512 / (255 * 63 * 512));
  EXPECT_EQ(GetValue(disk, properties::kCylinders).type, HostValueType::kUInt64);
  EXPECT_EQ(GetValue(disk, properties::kTracksPerCylinder).number, 255u);
  EXPECT_EQ(GetValue(disk, properties::kSectorsPerTrack).number, 63u);
  EXPECT_EQ(GetValue(disk, properties::kBytesPerSector).number, 512u);
  HostValue bus = GetValue(disk, properties::kBusKind);
  EXPECT_EQ(bus.type, HostValueType::kUInt32);
  EXPECT_EQ(bus.number, bus_kinds::kAta);
  EXPECT_EQ(GetValue(disk, properties::kDeviceKind).number, device_kinds::kPhysicalDisk);
  // Facts only: no data.
  std::uint32_t count = 9;
  // The count starts at 9, so the 0 below proves that a refused read still writes it.
  char byte;
  EXPECT_EQ(disk->SeekRead(0, &byte, 1, &count), results::kNotSupported);
  EXPECT_EQ(count, 0u);
  disk->Close();

  // The same name under the other kind stays the partition, so the kind alone makes the
  // difference.
  HostIO* partition = Open(u"sda1", device_kinds::kNamedDevice, &done);
  ASSERT_EQ(done, host_codes::kExisted);
  EXPECT_EQ(GetText(partition, properties::kName), u"sda1");
  EXPECT_EQ(GetValue(partition, properties::kSizeInBytes).number, 1024000ull * 512);
  partition->Close();
}

TEST_F(DeviceObjectTest, ADeviceOnNoKnownBusHasNoBusValue) {
  host_code_t done = 0;
  HostIO* loop = Open(u"loop0", device_kinds::kNamedDevice, &done);
  ASSERT_EQ(done, host_codes::kExisted);
  HostValue bus;
  // The property is defined but has no value, so reading it succeeds with an empty value rather
  // than failing as an unknown property.
  EXPECT_EQ(loop->GetProperty(properties::kBusKind, &bus), host_codes::kOk);
  EXPECT_EQ(bus.type, HostValueType::kEmpty);
  loop->Close();
}

TEST_F(DeviceObjectTest, RefusesUnknownDevicesAndKinds) {
  host_code_t done = 0;
  HostIO* missing = Open(u"sdq", device_kinds::kNamedDevice, &done);
  EXPECT_EQ(done, host_codes::kObjectNotFound);
  // Unfinished objects report nothing and offer nothing yet.
  std::uint64_t size = 0;
  EXPECT_EQ(missing->GetSize(&size, 0), host_codes::kNotReady);
  missing->Close();
  // The device exists, so the refusal comes from the kind. Setting the kind succeeds inside Open,
  // and it is judged when the object is finished.
  HostIO* odd = Open(u"sda", 0x2003, &done);
  EXPECT_EQ(done, host_codes::kInvalidArgument);
  odd->Close();
}

TEST(SystemDeviceTree, TheFirstBlockDeviceHasFacts) {
  namespace fs = std::filesystem;
  std::error_code error;
  // With an error code the constructor doesn't throw, so a machine without this directory skips
  // the test instead of failing it.
  fs::directory_iterator it("/sys/class/block", error);
  if (error || it == fs::directory_iterator()) GTEST_SKIP() << "no block devices visible";
  const std::string name = it->path().filename().string();
  DeviceFacts facts;
  ASSERT_EQ(ReadDeviceFacts("/sys", name, &facts), host_codes::kOk) << name;
  EXPECT_EQ(facts.name, name);
  EXPECT_FALSE(facts.disk.empty());
  EXPECT_GT(facts.logical_block_size, 0u);
  // Directory order is unspecified, so the first entry may be a partition, whose disk has another
  // name.
  if (!facts.partition) {
    EXPECT_EQ(facts.disk, name);
  }
}

}  // namespace
}  // namespace zun::host::testing
