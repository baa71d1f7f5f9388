/*
 * Checks the serial text rules alone, then HardwareInfo against a fake tree of system files, and
 * last the real machine and the class factory. The fixture points the platform layer at a
 * temporary root and names the fake devices after the real device numbers of a directory inside
 * it, so a lookup that starts from a real path ends in the fake entries. The tests lay out disks
 * with small helpers and ask for the serial through Serial.
 */
#include "system_info/hardware_info/hardware_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system_root/system_root.h"
#include "system_info/hardware_info/serial_number.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::system_info {
namespace {

namespace fs = std::filesystem;

TEST(NormalizeSerialNumber, DecodesHexadecimalOrPlainTextAndSwapsPairs) {
  struct Case {
    const char* text;
    const char* serial;
  } cases[] = {
      {"414243", "BAC"},                  // hexadecimal
      {"XY12", "YX21"},                   // plain: the X is no digit
      {"  5733442d  ", "3W-D"},           // white space passes through, then is trimmed
      {"3353395a424e4b30", "S3Z9NB0K"},   // the descriptor form of S3Z9NB0K
      {"4142434", "BAC"},                 // a single digit left over is dropped
      {"41", ""},                         // one character is no serial
      {"A", ""},
      {"", ""},
      {"ab\x01", ""},                     // plain text with an unprintable character
      {"0141", "1014"},                   // 0x01 is neither 0 nor printable: plain text
  };
  for (const Case& c : cases) {
    // A non-empty start value shows that the empty results are really written.
    std::string out = "stale";
    NormalizeSerialNumber(c.text, out);
    EXPECT_EQ(out, c.serial) << c.text;
  }
}

// A tree of /sys and /run/udev below a root of the test's own, for the disk
// of the test's temporary directory.
class FakeDiskTest : public ::testing::Test {
 protected:
  // The process id in the name keeps parallel runs apart, and removing the directory first clears
  // what an earlier run with the same id left behind.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zun-hw-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    mount_ = root_ / "mount";
    fs::create_directories(mount_);
    struct stat info {};
    // The object is given a real path, so the fake entries must carry the device numbers the
    // system reports for it.
    ASSERT_EQ(::stat(mount_.c_str(), &info), 0);
    major_ = ::major(info.st_dev);
    minor_ = ::minor(info.st_dev);
    // This setting outlives the object, which is why TearDown resets it with null.
    platform::SetSystemRootDirectory(root_.c_str());
    zun::testing::TestLocator* locator = &locator_;
    ASSERT_EQ(CreateObject(locator, &info_), results::kOk);
  }
  void TearDown() override {
    info_->Release();
    platform::SetSystemRootDirectory(nullptr);
    fs::remove_all(root_);
  }

  // Creates the parent directories too, so a test can write at any depth without preparing it.
  static void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  fs::path Devices() const { return root_ / "sys/devices/virtual/block"; }
  // Builds the "major:minor" form used both in the dev files and in the entry names, such as 8:16.
  std::string Numbers(unsigned minor) const {
    return std::to_string(major_) + ":" + std::to_string(minor);
  }
  // A whole disk `name` with device numbers major:`minor`.
  fs::path Disk(const std::string& name, unsigned minor, const std::string& removable) {
    const fs::path dir = Devices() / name;
    Write(dir / "dev", Numbers(minor) + "\n");
    Write(dir / "removable", removable + "\n");
    return dir;
  }
  // Makes /sys/dev/block/<numbers of the mount> lead to `dir`.
  void Link(const fs::path& dir, unsigned minor) {
    fs::create_directories(root_ / "sys/dev/block");
    fs::create_directory_symlink(dir, root_ / "sys/dev/block" / Numbers(minor));
  }
  // The serial sits between two other lines, so the reader has to pick it out by its key.
  void Udev(unsigned minor, const std::string& serial) {
    Write(root_ / "run/udev/data" / ("b" + Numbers(minor)),
          "S:disk/by-id/x\nE:ID_SERIAL_SHORT=" + serial + "\nE:ID_TYPE=disk\n");
  }
  // Starts from "unchanged" so that a test can tell an output never assigned from one assigned as
  // empty. Widening byte by byte presumes an ASCII temporary path.
  result_t Serial(std::string& out) {
    string_t serial("unchanged");
    const std::string path = mount_.string();
    const std::u16string drive(path.begin(), path.end());
    const result_t r = info_->GetPhysicalDriveSerial(drive.c_str(), &serial);
    out.assign(serial.data(), serial.size());
    return r;
  }

  fs::path root_;
  fs::path mount_;
  // Device numbers of the file system that holds mount_.
  unsigned major_ = 0;
  unsigned minor_ = 0;
  zun::testing::TestLocator locator_;
  // A counted reference, given back in TearDown.
  HardwareInfo* info_ = nullptr;
};

// The mount's numbers belong to the partition sdz1, while the udev record exists only under the
// disk's own minor, 1000 higher. The serial can therefore be found only by going from the
// partition to its disk.
TEST_F(FakeDiskTest, APartitionLeadsToItsDisk) {
  const unsigned disk_minor = minor_ + 1000;
  const fs::path disk = Disk("sdz", disk_minor, "0");
  Write(disk / "sdz1/partition", "1\n");
  Write(disk / "sdz1/dev", Numbers(minor_) + "\n");
  Link(disk / "sdz1", minor_);
  fs::create_directories(root_ / "sys/dev/block");
  fs::create_directory_symlink(disk, root_ / "sys/dev/block" / Numbers(disk_minor));
  Udev(disk_minor, "WD-WCC4N1234567");
  std::string serial;
  EXPECT_EQ(Serial(serial), results::kOk);
  // The text comes back in its natural order, so the descriptor has to carry it with the pairs
  // swapped for NormalizeSerialNumber to undo.
  EXPECT_EQ(serial, "WD-WCC4N1234567");
}

// Only sdb has a serial, and its link is made after that of sdc, so the order of creation must not
// decide which slave counts as first.
TEST_F(FakeDiskTest, ADeviceMapperVolumeLeadsToItsFirstSlave) {
  const unsigned dm_minor = minor_;
  const fs::path dm = Disk("dm-0", dm_minor, "0");
  const fs::path first = Disk("sdb", minor_ + 16, "0");
  const fs::path second = Disk("sdc", minor_ + 32, "0");
  fs::create_directories(dm / "slaves");
  fs::create_directory_symlink(second, dm / "slaves/sdc");
  fs::create_directory_symlink(first, dm / "slaves/sdb");
  // Link also creates sys/dev/block, which the direct symlink after it relies on.
  Link(dm, dm_minor);
  fs::create_directory_symlink(first, root_ / "sys/dev/block" / Numbers(minor_ + 16));
  // No udev record: the device's own serial file, odd length.
  Write(first / "device/serial", "XYZ12\n");
  std::string serial;
  EXPECT_EQ(Serial(serial), results::kOk);
  EXPECT_EQ(serial, "XYZ12");
}

// Takes one disk through successive states, so the order of the steps matters: removable, fixed
// with a udev record, fixed without any serial, and fixed with a serial that is too short.
TEST_F(FakeDiskTest, RemovableDisksAndMissingSerialsAreRefused) {
  const fs::path disk = Disk("sdx", minor_, "1");
  Link(disk, minor_);
  Udev(minor_, "USB123");
  std::string serial;
  EXPECT_EQ(Serial(serial), results::kInvalidArgument);
  // The refusal comes before anything is assigned, unlike the missing serial below, which leaves
  // an empty string.
  EXPECT_EQ(serial, "unchanged");
  Write(disk / "removable", "0\n");
  EXPECT_EQ(Serial(serial), results::kOk);
  fs::remove(root_ / "run/udev/data" / ("b" + Numbers(minor_)));
  EXPECT_EQ(Serial(serial), results::kNotFound);
  EXPECT_EQ(serial, "");
  // One character is below the two that NormalizeSerialNumber requires, so the result is empty.
  Write(disk / "device/serial", "7\n");  // one character
  EXPECT_EQ(Serial(serial), results::kNotFound);
}

// No Link call is made here, so the mount's device numbers lead nowhere in the fake tree.
TEST_F(FakeDiskTest, APathOnNoBlockDeviceIsRefused) {
  std::string serial;
  EXPECT_EQ(Serial(serial), results::kInvalidArgument) << "no sysfs entry for its device";
  string_t out;
  EXPECT_EQ(info_->GetPhysicalDriveSerial(u"/no/such/path", &out), results::kInvalidArgument);
  EXPECT_EQ(info_->GetPhysicalDriveSerial(nullptr, &out), results::kInvalidArgument);
}

// The files are added one at a time, and the id must keep its first value until both product and
// serial can be read.
TEST_F(FakeDiskTest, TheBoardIsItsProductAndSerial) {
  const fs::path dmi = root_ / "sys/class/dmi/id";
  string_t id("unchanged");
  EXPECT_EQ(info_->GetBaseBoardId(&id), results::kUnspecified);
  Write(dmi / "board_name", "X570 AORUS\n");
  EXPECT_EQ(info_->GetBaseBoardId(&id), results::kUnspecified) << "no serial file";
  fs::create_directories(dmi / "board_serial");  // a file that cannot be read
  EXPECT_EQ(info_->GetBaseBoardId(&id), results::kUnspecified);
  EXPECT_EQ(id, "unchanged");
  fs::remove(dmi / "board_serial");
  // Upper case here proves that the comparison with "None" ignores case.
  Write(dmi / "board_serial", "NONE\n");
  EXPECT_EQ(info_->GetBaseBoardId(&id), results::kNotFound);
  EXPECT_EQ(id, "");
  Write(dmi / "board_serial", "J9A1234\n");
  EXPECT_EQ(info_->GetBaseBoardId(&id), results::kOk);
  // The space belongs to the product name; nothing is put between the two parts.
  EXPECT_EQ(id, "X570 AORUSJ9A1234");
}

TEST_F(FakeDiskTest, TheMachineSidComesFromTheMachineId) {
  string_t sid("unchanged");
  EXPECT_NE(info_->GetMachineSid(&sid), results::kOk) << "no machine id";
  Write(root_ / "etc/machine-id", "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
  ASSERT_EQ(info_->GetMachineSid(&sid), results::kOk);
  // Each of the first three groups of eight hexadecimal digits becomes one number: 3d1219c7 is
  // 1024596423. The last eight digits are not used.
  EXPECT_EQ(sid, "S-1-5-21-1024596423-3301261386-2854186282");
}

// On the real machine the serial of "/" is what lsblk shows, where it shows
// one.
TEST(RealHardwareTest, TheRootDiskSerialMatchesLsblk) {
  // Stays empty when the pipe cannot be opened or prints nothing, which leads to the skip below.
  // The sed step cuts the bracketed part findmnt adds to some sources, as in /dev/sda2[/root].
  std::string expected;
  if (std::FILE* pipe = ::popen("lsblk -ndo SERIAL \"$(findmnt -no SOURCE / | sed 's/\\[.*//')\""
                                " 2>/dev/null", "r")) {
    char line[256] = {};
    if (std::fgets(line, sizeof line, pipe)) expected = line;
    ::pclose(pipe);
  }
  while (!expected.empty() && (expected.back() == '\n' || expected.back() == ' '))
    expected.pop_back();
  zun::testing::TestLocator locator;
  HardwareInfo* info = nullptr;
  ASSERT_EQ(CreateObject(&locator, &info), results::kOk);
  string_t serial;
  const result_t r = info->GetPhysicalDriveSerial(u"/", &serial);
  string_t sid;
  EXPECT_EQ(info->GetMachineSid(&sid), results::kOk);
  EXPECT_EQ(std::string(sid.view()).rfind("S-1-5-21-", 0), 0u);
  // Released before the skip and the assertion below, since both can leave the test early.
  info->Release();
  if (expected.empty()) GTEST_SKIP() << "lsblk shows no serial for the disk of /";
  ASSERT_EQ(r, results::kOk);
  EXPECT_EQ(serial, expected);
}

// An id one above the right one is refused, and so is an unknown interface on the right class.
TEST(HardwareInfoFactoryTest, ServesItsClassOnly) {
  IObjectFactory* factory = nullptr;
  EXPECT_EQ(GetHardwareInfoFactory(nullptr, 0x87fb2817, &factory), results::kNotImplemented);
  ASSERT_EQ(GetHardwareInfoFactory(nullptr, 0x87fb2816, &factory), results::kOk);
  zun::testing::TestLocator locator;
  void* raw = nullptr;
  EXPECT_EQ(factory->CreateInstance(&locator, 0x1, &raw), results::kNoInterface);
  ASSERT_EQ(factory->CreateInstance(&locator, IHardwareInfo::kIid, &raw), results::kOk);
  static_cast<IHardwareInfo*>(raw)->Release();
  // Shows that the released object has returned whatever it took from the locator.
  EXPECT_EQ(locator.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::system_info
