// The file factories over the project's host object system: real files in a
// temporary directory, opened by name and used through the framework stream.
#include <gtest/gtest.h>

#include "remoting/source/host_objects/tests/bridge_fixture.h"
#include "zun/remoting/disk_information.h"
#include "zun/remoting/io_object_interfaces.h"

namespace zun::remoting::testing {
namespace {

using host::testing::ReadFile;
using host::testing::Wide;
using host::testing::WriteFile;

constexpr std::uint32_t kReadWrite = 3;
constexpr std::uint32_t kShareAll = 7;
constexpr std::uint32_t kCreateAlways = 1, kCreateNew = 2, kOpenAlways = 3, kOpenExisting = 4;

std::string Signed(std::uint32_t code) { return std::to_string(static_cast<std::int32_t>(code)); }

class FileFactoryTest : public BridgeTest {
 protected:
  result_t Open(const std::string& path, std::uint32_t share, std::uint32_t disposition,
                InterfacePtr<IIO>& io) {
    auto files = Make<INfioFileFactory>(class_ids::kNfioFileFactory);
    if (!files) return results::kUnexpected;
    const std::u16string name = Wide(path);
    return files->CreateFileW(name.c_str(), kReadWrite, share, disposition, 0, io.Out());
  }
};

TEST_F(FileFactoryTest, ARealFileOpenedByNameRoundTripsWritesSeeksAndReads) {
  const std::string path = dir_.File("round trip.bin");
  InterfacePtr<IIO> io;
  ASSERT_EQ(Open(path, 0, kCreateNew, io), results::kOk);
  ASSERT_TRUE(io);

  std::uint32_t done = 0;
  ASSERT_EQ(io->Write("hello world", 11, &done), results::kOk);
  EXPECT_EQ(done, 11u);
  std::uint64_t position = 0;
  ASSERT_EQ(io->GetPosition(&position), results::kOk);
  EXPECT_EQ(position, 11u);
  ASSERT_EQ(io->Seek(0, 0, &position), results::kOk);
  char buffer[16] = {};
  ASSERT_EQ(io->Read(buffer, 5, &done), results::kOk);
  EXPECT_EQ(std::string(buffer, done), "hello");
  ASSERT_EQ(io->Seek(1, 1, &position), results::kOk);
  EXPECT_EQ(position, 6u);
  ASSERT_EQ(io->Read(buffer, sizeof buffer, &done), results::kOk);
  EXPECT_EQ(std::string(buffer, done), "world");
  // At the end: nothing, and success.
  done = 9;
  EXPECT_EQ(io->Read(buffer, sizeof buffer, &done), results::kOk);
  EXPECT_EQ(done, 0u);

  ASSERT_EQ(io->Seek(2, -5, &position), results::kOk);
  EXPECT_EQ(position, 6u);
  ASSERT_EQ(io->Write("W", 1, &done), results::kOk);
  ASSERT_EQ(io->Seek(2, 0, &position), results::kOk);
  EXPECT_EQ(position, 11u);
  EXPECT_EQ(io->Seek(3, 0, &position), results::kInvalidArgument);
  EXPECT_EQ(io->Seek(0, -1, &position), results::kMediaError);
  EXPECT_EQ(io->Seek(1, INT64_MAX, nullptr), results::kMediaError);
  ASSERT_EQ(io->GetPosition(&position), results::kOk);
  EXPECT_EQ(position, 11u);  // the failed seeks moved nothing

  // A write past the end leaves a hole of zeros; SetSize ends the file and
  // the position with it.
  ASSERT_EQ(io->Seek(0, 13, nullptr), results::kOk);
  ASSERT_EQ(io->Write("!", 1, &done), results::kOk);
  std::uint64_t size = 0;
  ASSERT_EQ(io->GetSize(&size), results::kOk);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(ReadFile(path), std::string("hello World\0\0!", 14));
  ASSERT_EQ(io->SetSize(4), results::kOk);
  ASSERT_EQ(io->GetPosition(&position), results::kOk);
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(io->Flush(), results::kOk);
  io.reset();
  EXPECT_EQ(ReadFile(path), "hell");
  EXPECT_EQ(system_.objects_made(), 1u);
  EXPECT_EQ(system_.objects_closed(), 1u);

  // The call and the success at level 700; nothing at 300.
  const auto info = TraceLines(700);
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[0], "zun_proxy::NfioFileFactory::CreateFileW fileName = '" + path +
                         "', accessMask = 3, shareMode = 0, creationDisposition = 2, "
                         "flagsAndAttributes = 0");
  EXPECT_EQ(info[1], "zun_proxy::NfioFileFactory::CreateFileW succeeded");
  EXPECT_TRUE(TraceLines(300).empty());
}

TEST_F(FileFactoryTest, TheStreamIsTheFileProxyWithItsInterfaces) {
  InterfacePtr<IIO> io;
  ASSERT_EQ(Open(dir_.File("q"), kShareAll, kCreateNew, io), results::kOk);
  void* first = nullptr;
  ASSERT_EQ(io->QueryInterface(0, &first), results::kOk);
  auto base = InterfacePtr<IObject>::Adopt(static_cast<IObject*>(first));
  for (iid_t iid : {0xed04eba0u, 10u, 0x3a4e9ae4u, 0xb9a5309bu, 0xbbdf74f6u, 0x79e672f8u}) {
    void* out = nullptr;
    EXPECT_EQ(io->QueryInterface(iid, &out), results::kOk) << std::hex << iid;
    if (out) static_cast<IObject*>(out)->Release();
  }
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(io->QueryInterface(IPhysicalDisk::kIid, &none), results::kNoInterface);
  EXPECT_EQ(none, nullptr);
  // The holder holds the system's file object, owned.
  InterfacePtr<host::IHostObjectHolder> holder;
  ASSERT_EQ(io.As(holder), results::kOk);
  EXPECT_EQ(static_cast<void*>(holder.get()), first);
  host::HostObject* object = nullptr;
  ASSERT_EQ(holder->GetHostObject(&object), results::kOk);
  EXPECT_NE(object, nullptr);
  // The access mode and name come back in framework form.
  InterfacePtr<IObjectAccess> access;
  ASSERT_EQ(io.As(access), results::kOk);
  std::uint32_t mode = 0;
  ASSERT_EQ(access->GetAccessMode(&mode), results::kOk);
  EXPECT_EQ(mode, kReadWrite);
  EXPECT_EQ(access->CheckAccess(1), results::kNotImplemented);
  InterfacePtr<IFileAttributesTimes> attributes;
  ASSERT_EQ(io.As(attributes), results::kOk);
  wstring_t name;
  ASSERT_EQ(attributes->GetName(&name), results::kOk);
  EXPECT_EQ(name.view(), u"q");
}

TEST_F(FileFactoryTest, NullAndEmptyNamesAreRefusedWithTheirLines) {
  auto files = Make<INfioFileFactory>(class_ids::kNfioFileFactory);
  ASSERT_TRUE(files);
  InterfacePtr<IIO> io;
  EXPECT_EQ(files->CreateFileW(nullptr, 1, 2, 3, 4, io.Out()), results::kInvalidArgument);
  EXPECT_EQ(TraceLines(300),
            std::vector<std::string>{"zun_proxy::NfioFileFactory::CreateFileW filename = <NULL>"});
  EXPECT_EQ(files->CreateFileW(u"", 1, 2, 3, 4, io.Out()), results::kInvalidArgument);
  EXPECT_EQ(TraceLines(700),
            std::vector<std::string>{"zun_proxy::NfioFileFactory::CreateFileW fileName = '', "
                                     "accessMask = 1, shareMode = 2, creationDisposition = 3, "
                                     "flagsAndAttributes = 4"});
  EXPECT_EQ(TraceLines(300).size(), 1u);
  EXPECT_EQ(files->CreateFileW(u"x", 1, 2, 3, 4, nullptr), results::kInvalidArgument);
  EXPECT_EQ(system_.objects_made(), 0u);
}

TEST_F(FileFactoryTest, AMissingFileFailsAtDoneAndItsObjectIsClosedOnce) {
  const std::string path = dir_.File("missing");
  InterfacePtr<IIO> io;
  EXPECT_EQ(Open(path, kShareAll, kOpenExisting, io), results::kFileNotFound);
  EXPECT_FALSE(io);
  EXPECT_EQ(system_.objects_made(), 1u);
  EXPECT_EQ(system_.objects_closed(), 1u);
  EXPECT_EQ(TraceLines(300), std::vector<std::string>{"zun_proxy::NfioFileFactory::CreateFileW "
                                                      "cio->sysCreateObjectDone failed, res = " +
                                                      Signed(0x80010102)});
}

TEST_F(FileFactoryTest, CreateAlwaysEmptiesAnExistingFileAndOpenAlwaysKeepsIt) {
  const std::string path = dir_.File("existing.txt");
  WriteFile(path, "old contents");
  InterfacePtr<IIO> io;
  ASSERT_EQ(Open(path, kShareAll, kOpenAlways, io), results::kOk);
  std::uint64_t size = 0;
  ASSERT_EQ(io->GetSize(&size), results::kOk);
  EXPECT_EQ(size, 12u);
  io.reset();
  ASSERT_EQ(Open(path, kShareAll, kCreateAlways, io), results::kOk);
  ASSERT_EQ(io->Write("new", 3, nullptr), results::kOk);
  io.reset();
  EXPECT_EQ(ReadFile(path), "new");
}

TEST_F(FileFactoryTest, ASecondOpenOfAnUnsharedFileIsRefused) {
  const std::string path = dir_.File("exclusive");
  InterfacePtr<IIO> first, second;
  ASSERT_EQ(Open(path, 0, kCreateNew, first), results::kOk);
  EXPECT_EQ(Open(path, kShareAll, kOpenExisting, second), results::kSharingViolation);
  first.reset();
  EXPECT_EQ(Open(path, kShareAll, kOpenExisting, second), results::kOk);
  second.reset();
  EXPECT_EQ(system_.objects_made(), system_.objects_closed());
}

TEST_F(FileFactoryTest, WithoutTheHostsRootNothingIsOpened) {
  auto files = Make<INfioFileFactory>(class_ids::kNfioFileFactory);
  auto devices = Make<INfioHostFileFactory>(class_ids::kNfioHostFileFactory);
  auto objects = Make<INfioObjectFactory>(class_ids::kNfioObjectFactory);
  ForgetHostRootForTesting();
  InterfacePtr<IIO> io;
  EXPECT_EQ(files->CreateFileW(u"a", 3, 7, 3, 0, io.Out()), results::kNotInitialized);
  EXPECT_EQ(devices->OpenFileFirstKind(u"sda", 1, io.Out()), results::kNotInitialized);
  EXPECT_EQ(objects->CreateObject(io.Out()), results::kNotInitialized);
  EXPECT_EQ(devices->OpenFileSecondKind(nullptr, 1, io.Out()), results::kInvalidArgument);
  EXPECT_EQ(system_.objects_made(), 0u);
}

TEST_F(FileFactoryTest, TheAnonymousObjectIsATemporaryFile) {
  auto objects = Make<INfioObjectFactory>(class_ids::kNfioObjectFactory);
  InterfacePtr<IIO> io;
  ASSERT_EQ(objects->CreateObject(io.Out()), results::kOk);
  ASSERT_EQ(io->Write("scratch", 7, nullptr), results::kOk);
  ASSERT_EQ(io->Seek(0, 2, nullptr), results::kOk);
  char buffer[8] = {};
  std::uint32_t done = 0;
  ASSERT_EQ(io->Read(buffer, sizeof buffer, &done), results::kOk);
  EXPECT_EQ(std::string(buffer, done), "ratch");
  io.reset();
  EXPECT_EQ(system_.objects_closed(), 1u);
}

TEST_F(FileFactoryTest, TimesAndAttributesGoThroughTheFileProxy) {
  InterfacePtr<IIO> io;
  ASSERT_EQ(Open(dir_.File("times"), kShareAll, kCreateNew, io), results::kOk);
  InterfacePtr<IFileAttributesTimes> times;
  ASSERT_EQ(io.As(times), results::kOk);
  // 2020-01-01 00:00:00 UTC as a framework file time.
  const std::uint64_t when = 132223104000000000ull;
  ASSERT_EQ(times->SetLastWriteTime(when), results::kOk);
  std::uint64_t read = 0;
  ASSERT_EQ(times->GetLastWriteTime(&read), results::kOk);
  EXPECT_EQ(read, when);
  EXPECT_EQ(times->SetCreationTime(0), results::kOk);
  EXPECT_EQ(times->SetCreationTime(when), results::kNotSupported);
  ASSERT_EQ(times->SetAttributes(0xffffffff), results::kOk);
  std::uint32_t attributes = 0;
  ASSERT_EQ(times->GetAttributes(&attributes), results::kOk);
  EXPECT_EQ(attributes, 0xff7u);
  // The file proxy reads the last access time as a framework time too.
  ASSERT_EQ(times->SetLastAccessTime(when + 10000000), results::kOk);
  InterfacePtr<IObjectProperties> properties;
  ASSERT_EQ(io.As(properties), results::kOk);
  Variant value;
  ASSERT_EQ(properties->GetProperty(host::properties::kLastAccessTime, &value), results::kOk);
  ASSERT_EQ(value.tag(), variant_tags::kDateTime);
  EXPECT_EQ(*value.Get<variant_tags::kDateTime>(), when + 10000000);
  ASSERT_EQ(properties->GetProperty(host::properties::kAttributes, &value), results::kOk);
  EXPECT_EQ(value.tag(), variant_tags::kUInt32);
}

}  // namespace
}  // namespace zun::remoting::testing
