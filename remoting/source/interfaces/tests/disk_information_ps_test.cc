// The disk information interfaces through their proxies and stubs: values,
// records, wide strings and interfaces both ways.
#include "remoting/source/interfaces/tests/fake_objects.h"
#include "remoting/source/interfaces/tests/interfaces_fixture.h"

namespace zun::remoting::testing {
namespace {

using Bytes = ByteVector;
using DiskPsTest = InterfacesTest;
using PartitionEnumerator = FakeEnumerator<IDiskPartitionEnumerator, IDiskPartition>;
using DriveEnumerator = FakeEnumerator<ILogicalDriveEnumerator, ILogicalDrive>;
using DiskEnumerator = FakeEnumerator<IPhysicalDiskEnumerator, IPhysicalDisk>;

// Covers a name that is sent, a drive that comes back as a proxy, and a record that travels both
// ways through that second proxy.
TEST_F(DiskPsTest, InformationHandsOutDrivesByNameOrTheRemoteFailure) {
  auto& information = Make<FakeDiskInformation>();
  auto& drive = Make<FakeLogicalDrive>();
  information.drive = &drive;
  auto proxy = Export<IDiskInformation>(&information);
  ILogicalDrive* out = nullptr;
  EXPECT_EQ(proxy->GetLogicalDrive(wstring_t(u"C:\\"), &out), results::kOk);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(information.last_name, wstring_t(u"C:\\"));
  LogicalDriveInfo info;
  // The fake adds one to what it receives, so 42 can only come back if 41 reached it.
  info.Clusters = 41;
  EXPECT_EQ(out->GetInfo(&info), results::kOk);
  EXPECT_EQ(info.SerialNumber, 0xdeadbeefu);
  EXPECT_TRUE(info.Removable);
  EXPECT_EQ(info.Clusters, 42u);
  out->Release();

  // The variable still holds the address of the released proxy, so the null checked next must be
  // written by the call itself.
  EXPECT_EQ(proxy->GetLogicalDrive(wstring_t(u"D:\\"), &out), results::kPathNotFound);
  EXPECT_EQ(out, nullptr);
}

// Each step crosses the connection: the enumerator is itself a proxy, and every disk it yields is
// another one, with a reference that the loop gives back.
TEST_F(DiskPsTest, EnumeratorsWalkTheirItemsAcross) {
  auto& disk1 = Make<FakePhysicalDisk>();
  auto& disk2 = Make<FakePhysicalDisk>();
  auto& disks = Make<DiskEnumerator>();
  disks.items = {&disk1, &disk2};
  auto& information = Make<FakeDiskInformation>();
  information.disks = &disks;
  auto proxy = Export<IDiskInformation>(&information);
  IPhysicalDiskEnumerator* enumerator = nullptr;
  ASSERT_EQ(proxy->GetPhysicalDisks(&enumerator), results::kOk);
  int seen = 0;
  // GetNext answers kOk twice and kFalse on the third call, which ends the loop with seen at 2.
  // The remote position stays at the end, so the further call after the loop answers kFalse again.
  for (IPhysicalDisk* disk = nullptr; enumerator->GetNext(&disk) == results::kOk; ++seen) {
    std::uint32_t bus = 0;
    EXPECT_EQ(disk->GetBusType(&bus), results::kOk);
    EXPECT_EQ(bus, 5u);
    disk->Release();
  }
  EXPECT_EQ(seen, 2);
  IPhysicalDisk* disk = nullptr;
  EXPECT_EQ(enumerator->GetNext(&disk), results::kFalse);
  EXPECT_EQ(disk, nullptr);
  EXPECT_EQ(enumerator->Reset(), results::kOk);
  // After Reset no item has been handed out, so there is no current one until the next GetNext.
  EXPECT_EQ(enumerator->GetCurrent(&disk), results::kInvalidState);
  enumerator->Release();
  // The stubs refer to the fakes, so the counts are read only after Clear has dropped them. The
  // fakes hold plain pointers to each other, so zero means that every reference handed out came
  // back.
  connection_->Clear();
  EXPECT_EQ(disks.refs(), 0u);
  EXPECT_EQ(disk1.refs() + disk2.refs(), 0u);
}

TEST_F(DiskPsTest, PhysicalDiskCarriesEveryKindOfValue) {
  auto& disk = Make<FakePhysicalDisk>();
  auto& partition = Make<FakePartition>();
  auto& partitions = Make<PartitionEnumerator>();
  partitions.items = {&partition};
  disk.partitions = &partitions;
  auto proxy = Export<IPhysicalDisk>(&disk);

  // A letter outside ASCII goes out in the old value, which shows that the string survives the
  // crossing in the request and not just in the reply.
  wstring_t path(u"in \u00e9");
  EXPECT_EQ(proxy->GetDevicePath(&path), results::kOk);
  EXPECT_EQ(disk.seen_path, wstring_t(u"in \u00e9"));
  EXPECT_EQ(path, wstring_t(u"/dev/sda"));

  PhysicalDiskGeometry geometry;
  // The fake leaves this field alone, so 63 coming back shows that the whole record made the round
  // trip, next to the two fields that the fake sets.
  geometry.SectorsPerTrack = 63;
  EXPECT_EQ(proxy->GetGeometry(&geometry), results::kOk);
  EXPECT_EQ(geometry.Cylinders, 1ull << 40);
  EXPECT_EQ(geometry.SectorsPerTrack, 63u);
  EXPECT_EQ(geometry.BytesPerSector, 4096u);

  // The fake notes the flag and inverts it: true must arrive for seen_removable to be true and
  // false to return.
  bool removable = true;
  EXPECT_EQ(proxy->IsRemovable(&removable), results::kOk);
  EXPECT_TRUE(disk.seen_removable);
  EXPECT_FALSE(removable);

  IDiskPartitionEnumerator* enumerator = nullptr;
  ASSERT_EQ(proxy->GetPartitions(&enumerator), results::kOk);
  IDiskPartition* first = nullptr;
  ASSERT_EQ(enumerator->GetNext(&first), results::kOk);
  // Sector 7 is what the fake must see; 2048 and 4095 are what it writes over the caller's record.
  DiskPartitionLocation location{7, 8};
  EXPECT_EQ(first->GetLocation(&location), results::kOk);
  EXPECT_EQ(partition.seen.FirstSector, 7u);
  EXPECT_EQ(location.FirstSector, 2048u);
  EXPECT_EQ(location.LastSector, 4095u);
  std::uint32_t number = 1;
  EXPECT_EQ(first->GetNumber(&number), results::kOk);
  EXPECT_EQ(number, 2u);
  // The partition has no drive set, so success comes with a null interface and there is nothing to
  // release.
  ILogicalDrive* none = nullptr;
  EXPECT_EQ(first->GetLogicalDrive(&none), results::kOk);
  EXPECT_EQ(none, nullptr);
  IDiskPartitionEnumerator* inner = nullptr;
  EXPECT_EQ(first->GetPartitions(&inner), results::kNotImplemented);
  EXPECT_EQ(inner, nullptr);
  first->Release();
  enumerator->Release();
}

TEST_F(DiskPsTest, LogicalDriveMountPointsAndDisk) {
  auto& drive = Make<FakeLogicalDrive>();
  auto& disk = Make<FakePhysicalDisk>();
  auto proxy = Export<ILogicalDrive>(&drive);
  // One path is already present and the fake appends two, so the size is 3, with the caller's path
  // at index 0 and the last addition at index 2.
  std::vector<wstring_t> paths{wstring_t(u"/")};
  EXPECT_EQ(proxy->GetMountPoints(&paths), results::kOk);
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], wstring_t(u"/"));
  EXPECT_EQ(paths[2], wstring_t(u"/srv/\u00e9t\u00e9"));
  IPhysicalDisk* out = nullptr;
  EXPECT_EQ(proxy->GetPhysicalDisk(&out), results::kNotFound);
  // The fake reads its field on each call, so setting the disk after the export turns the same
  // request from kNotFound into a proxy.
  drive.disk = &disk;
  EXPECT_EQ(proxy->GetPhysicalDisk(&out), results::kOk);
  ASSERT_NE(out, nullptr);
  out->Release();
}

TEST_F(DiskPsTest, LogicalDriveEnumeratorAndPartitionDrive) {
  auto& drive = Make<FakeLogicalDrive>();
  auto& partition = Make<FakePartition>();
  partition.drive = &drive;
  auto& drives = Make<DriveEnumerator>();
  drives.items = {&drive};
  auto& information = Make<FakeDiskInformation>();
  information.drives = &drives;
  auto proxy = Export<IDiskInformation>(&information);
  ILogicalDriveEnumerator* enumerator = nullptr;
  ASSERT_EQ(proxy->GetLogicalDrives(&enumerator), results::kOk);
  ILogicalDrive* item = nullptr;
  ASSERT_EQ(enumerator->GetNext(&item), results::kOk);
  item->Release();
  // GetNext moved the position to 1, and GetCurrent hands out item 0 again without moving it. The
  // second answer carries a reference of its own, hence the second Release.
  ASSERT_EQ(enumerator->GetCurrent(&item), results::kOk);
  item->Release();
  enumerator->Release();

  auto partition_proxy = Export<IDiskPartition>(&partition);
  ILogicalDrive* on = nullptr;
  ASSERT_EQ(partition_proxy->GetLogicalDrive(&on), results::kOk);
  ASSERT_NE(on, nullptr);
  on->Release();
}

TEST_F(DiskPsTest, RecordThatIsNotThereReachesTheMethodAsADefaultOne) {
  // A request whose record is absent (present byte 0).
  auto& disk = Make<FakePhysicalDisk>();
  Bytes reply;
  // Method 2 is GetGeometry, by its place in DiskMethods. The request is the five header bytes and
  // the present byte 0; the fake writes through the pointer without a null check, so the stub has
  // to supply a record. In the reply 2^40 takes six bytes of seven bits each, highest first: 0x20
  // shifted left by 35.
  EXPECT_EQ(Send<IPhysicalDisk>(&disk, 2, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, &reply),
            results::kOk);
  // Result 0, then PhysicalDiskGeometry (0xa263242d) with its 2^40 cylinders
  // and 4096 bytes per sector.
  EXPECT_EQ(reply, (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00,  // header, unique_id 0, result 0
                          0x01, 0x8a, 0x93, 0x8c, 0xc8, 0x2d,  // present, the record's id
                          0x0a, 0x00, 0x00, 0x00,              // 10 body bytes
                          0xa0, 0x80, 0x80, 0x80, 0x80, 0x00, 0x00, 0x00, 0xa0, 0x00}));
}

}  // namespace
}  // namespace zun::remoting::testing
