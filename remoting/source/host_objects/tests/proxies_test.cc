// The six proxy classes over scripted host objects: the holder, the
// interfaces each answers, forwarding without an object, closing and the
// property forms.
#include <gtest/gtest.h>

#include "remoting/source/host_objects/host_properties.h"
#include "remoting/source/host_objects/host_translations.h"
#include "remoting/source/host_objects/tests/bridge_fixture.h"
#include "zun/remoting/disk_information.h"
#include "zun/remoting/io_object_interfaces.h"

namespace zun::remoting::testing {
namespace {

namespace properties = host::properties;

constexpr clsid_t kAllProxies[] = {class_ids::kHostIO,    class_ids::kHostIORaw,
                                   class_ids::kHostFile,  class_ids::kHostDisk,
                                   class_ids::kHostValue, class_ids::kHostInterface31};

class ProxyTest : public BridgeTest {
 protected:
  InterfacePtr<host::IHostObjectHolder> Proxy(clsid_t class_id) {
    return Make<host::IHostObjectHolder>(class_id);
  }
  template <class I>
  InterfacePtr<I> As(const InterfacePtr<host::IHostObjectHolder>& holder) {
    InterfacePtr<I> out;
    EXPECT_EQ(holder.As(out), results::kOk);
    return out;
  }
};

TEST_F(ProxyTest, TheHolderCountsAttachesAndClosesOnlyWhatItOwns) {
  for (clsid_t id : kAllProxies) {
    SCOPED_TRACE(::testing::Message() << std::hex << id);
    ScriptedIO a, b;
    {
      auto holder = Proxy(id);
      ASSERT_TRUE(holder);
      EXPECT_EQ(holder->Detach(), results::kInvalidState);
      EXPECT_EQ(holder->AttachOwned(nullptr), results::kInvalidArgument);
      ASSERT_EQ(holder->AttachOwned(&a), results::kOk);
      ASSERT_EQ(holder->AttachShared(&a), results::kOk);
      // Another object is refused and the first stays.
      EXPECT_EQ(holder->AttachShared(&b), results::kInvalidArgument);
      host::HostObject* attached = nullptr;
      ASSERT_EQ(holder->GetHostObject(&attached), results::kOk);
      EXPECT_EQ(attached, &a);
      EXPECT_EQ(holder->GetHostObject(nullptr), results::kInvalidArgument);
      EXPECT_EQ(holder->Detach(), results::kOk);
      EXPECT_EQ(holder->Detach(), results::kOk);
      ASSERT_EQ(holder->GetHostObject(&attached), results::kOk);
      EXPECT_EQ(attached, nullptr);
    }
    EXPECT_EQ(a.script.closes, 0);
    {
      // The first mark stays: shared, then owned, is still shared.
      auto holder = Proxy(id);
      ASSERT_EQ(holder->AttachShared(&a), results::kOk);
      ASSERT_EQ(holder->AttachOwned(&a), results::kOk);
    }
    EXPECT_EQ(a.script.closes, 0);
    {
      auto holder = Proxy(id);
      ASSERT_EQ(holder->AttachOwned(&b), results::kOk);
    }
    EXPECT_EQ(b.script.closes, 1);
  }
}

TEST_F(ProxyTest, EachClassAnswersItsInterfaces) {
  const std::vector<iid_t> stream{0,          0xed04eba0, 10,        0x3a4e9ae4,
                                  0xb9a5309b, 0xbbdf74f6, 0x79e672f8};
  std::vector<iid_t> disk = stream;
  disk.insert(disk.end(), {0x9890be5d, 0xbccf76d2});
  struct Case {
    clsid_t id;
    std::vector<iid_t> answered;
  };
  const Case cases[] = {
      {class_ids::kHostIO, stream},
      {class_ids::kHostIORaw, stream},
      {class_ids::kHostFile, stream},
      {class_ids::kHostDisk, disk},
      {class_ids::kHostValue, {0, 0xed04eba0, 10, 0x3a4e9ae4}},
      {class_ids::kHostInterface31, {0, 0xed04eba0, 31, 0x3a4e9ae4}},
  };
  const iid_t all[] = {0,          0xed04eba0, 10,         31,         0x3a4e9ae4, 0xb9a5309b,
                       0xbbdf74f6, 0x79e672f8, 0x9890be5d, 0xbccf76d2, 0x12345678};
  for (const Case& c : cases) {
    auto holder = Proxy(c.id);
    ASSERT_TRUE(holder);
    void* base = nullptr;
    ASSERT_EQ(holder->QueryInterface(0, &base), results::kOk);
    EXPECT_EQ(base, static_cast<void*>(holder.get()));
    static_cast<IObject*>(base)->Release();
    for (iid_t iid : all) {
      const bool expected =
          std::find(c.answered.begin(), c.answered.end(), iid) != c.answered.end();
      void* out = reinterpret_cast<void*>(1);
      EXPECT_EQ(holder->QueryInterface(iid, &out), expected ? results::kOk : results::kNoInterface)
          << std::hex << c.id << " " << iid;
      if (expected && out) static_cast<IObject*>(out)->Release();
      if (!expected) {
        EXPECT_EQ(out, nullptr);
      }
    }
  }
}

TEST_F(ProxyTest, WithoutAnObjectEveryForwardingOperationFails) {
  for (clsid_t id :
       {class_ids::kHostIO, class_ids::kHostIORaw, class_ids::kHostFile, class_ids::kHostDisk}) {
    auto holder = Proxy(id);
    auto io = As<IIO>(holder);
    std::uint32_t done = 5;
    char buffer[4];
    std::uint64_t number = 0;
    EXPECT_EQ(io->Read(buffer, 4, &done), results::kPlatformUnspecified);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(io->Write(buffer, 4, &done), results::kPlatformUnspecified);
    EXPECT_EQ(io->Seek(0, 0, &number), results::kPlatformUnspecified);
    EXPECT_EQ(io->GetPosition(&number), results::kPlatformUnspecified);
    EXPECT_EQ(io->GetSize(&number), results::kPlatformUnspecified);
    EXPECT_EQ(io->SetSize(1), results::kPlatformUnspecified);
    EXPECT_EQ(io->Flush(), results::kPlatformUnspecified);
    Variant value;
    auto props = As<IObjectProperties>(holder);
    for (std::uint32_t p :
         {properties::kAccessMode, properties::kAttributes, properties::kPlainValue1,
          kCloseNowProperty, std::uint32_t{0x12345678}}) {
      EXPECT_EQ(props->GetProperty(p, &value), results::kPlatformUnspecified) << std::hex << p;
      EXPECT_EQ(props->SetProperty(p, value), results::kPlatformUnspecified) << std::hex << p;
    }
    std::uint32_t access = 0;
    EXPECT_EQ(As<IObjectAccess>(holder)->GetAccessMode(&access), results::kPlatformUnspecified);
    EXPECT_EQ(As<IObjectAccess>(holder)->SetAccessMode(1), results::kPlatformUnspecified);
    EXPECT_EQ(As<IObjectClose>(holder)->Close(), results::kPlatformUnspecified);
    auto times = As<IFileAttributesTimes>(holder);
    EXPECT_EQ(times->GetLastWriteTime(&number), results::kPlatformUnspecified);
    EXPECT_EQ(times->SetAttributes(1), results::kPlatformUnspecified);
  }
  auto disk = Proxy(class_ids::kHostDisk);
  std::uint32_t bus = 0;
  EXPECT_EQ(As<IPhysicalDisk>(disk)->GetBusType(&bus), results::kPlatformUnspecified);
  InterfacePtr<IPhysicalDisk> physical;
  EXPECT_EQ(As<ILogicalDrive>(disk)->GetPhysicalDisk(physical.Out()),
            results::kPlatformUnspecified);
  auto value_proxy = Proxy(class_ids::kHostValue);
  Variant value;
  EXPECT_EQ(As<IObjectProperties>(value_proxy)->GetProperty(properties::kQuadValue, &value),
            results::kInvalidState);
  auto pass = Proxy(class_ids::kHostInterface31);
  EXPECT_EQ(As<IHostInterface31>(pass)->Operation1(1), results::kPlatformUnspecified);
  EXPECT_EQ(As<IHostInterface31>(pass)->Operation7(), results::kPlatformUnspecified);
}

TEST_F(ProxyTest, ClosingEndsTheUseOnceHoweverOftenTheObjectWasAttached) {
  ScriptedIO owned, shared;
  {
    auto holder = Proxy(class_ids::kHostFile);
    ASSERT_EQ(holder->AttachOwned(&owned), results::kOk);
    ASSERT_EQ(holder->AttachOwned(&owned), results::kOk);
    auto props = As<IObjectProperties>(holder);
    // Reading the close property needs the host's close mark and an output.
    Variant value;
    EXPECT_EQ(props->GetProperty(kCloseNowProperty, &value), results::kUnspecified);
    owned.script.values[properties::kCloseRequested] = HostValue::Bool(true);
    EXPECT_EQ(props->GetProperty(kCloseNowProperty, nullptr), results::kUnspecified);
    owned.script.values.erase(properties::kCloseRequested);
    EXPECT_EQ(owned.script.closes, 0);

    ASSERT_EQ(As<IObjectClose>(holder)->Close(), results::kOk);
    EXPECT_EQ(owned.script.values.at(properties::kCloseRequested).number, 1u);
    EXPECT_EQ(owned.script.closes, 1);
    char byte;
    EXPECT_EQ(As<IIO>(holder)->Read(&byte, 1, nullptr), results::kPlatformUnspecified);
    EXPECT_EQ(As<IObjectClose>(holder)->Close(), results::kPlatformUnspecified);
    // A closed proxy takes no new object.
    EXPECT_EQ(holder->AttachOwned(&shared), results::kInvalidState);
  }
  EXPECT_EQ(owned.script.closes, 1);
  {
    auto holder = Proxy(class_ids::kHostIO);
    ASSERT_EQ(holder->AttachShared(&shared), results::kOk);
    ASSERT_EQ(As<IObjectClose>(holder)->Close(), results::kOk);
    host::HostObject* attached = &shared;
    holder->GetHostObject(&attached);
    EXPECT_EQ(attached, nullptr);
  }
  // Its owner closes a shared object.
  EXPECT_EQ(shared.script.closes, 0);
}

TEST_F(ProxyTest, PropertiesTakeTheirFrameworkForms) {
  ScriptedIO object;
  object.script.values[properties::kAccessMode] = HostValue::UInt32(0x04010103);
  object.script.values[properties::kAttributes] = HostValue::UInt64(0x100000000ull);
  object.script.values[properties::kDeviceKind] = HostValue::UInt64(0x2002);
  object.script.values[properties::kCreationTime] =
      HostValue::DateTime((132223104000000000ull + kHostEpochOffset) * 10);
  object.script.values[properties::kPlainValue1] = HostValue::Int64(-5);
  object.script.values[properties::kSubObject] = HostValue{HostValueType::kHostObject};
  object.script.values[properties::kBusKind] = HostValue{};
  object.script.texts[properties::kFullName] = u"/a/b";
  auto holder = Proxy(class_ids::kHostFile);
  ASSERT_EQ(holder->AttachShared(&object), results::kOk);
  auto props = As<IObjectProperties>(holder);
  Variant value;

  ASSERT_EQ(props->GetProperty(properties::kAccessMode, &value), results::kOk);
  EXPECT_EQ(*value.Get<variant_tags::kUInt32>(), 0xfu);
  ASSERT_EQ(props->GetProperty(properties::kFullName, &value), results::kOk);
  EXPECT_EQ(value.Get<variant_tags::kWideString>()->view(), u"/a/b");
  ASSERT_EQ(props->GetProperty(properties::kCreationTime, &value), results::kOk);
  EXPECT_EQ(*value.Get<variant_tags::kDateTime>(), 132223104000000000ull);
  ASSERT_EQ(props->GetProperty(properties::kDeviceKind, &value), results::kOk);
  EXPECT_EQ(*value.Get<variant_tags::kUInt32>(), 0x2002u);
  ASSERT_EQ(props->GetProperty(properties::kPlainValue1, &value), results::kOk);
  EXPECT_EQ(*value.Get<variant_tags::kInt64>(), -5);
  // The file proxy wants the attribute word in 32 bits.
  EXPECT_EQ(props->GetProperty(properties::kAttributes, &value), results::kInvalidType);
  EXPECT_EQ(props->GetProperty(properties::kSubObject, &value), results::kInvalidType);
  EXPECT_EQ(props->GetProperty(properties::kBusKind, &value), results::kNotMatched);
  EXPECT_EQ(props->GetProperty(0x12345678, &value), results::kNotFound);
  EXPECT_EQ(props->GetProperty(properties::kAccessMode, nullptr), results::kInvalidArgument);

  ASSERT_EQ(props->SetProperty(properties::kAccessMode, Variant::Of<variant_tags::kUInt8>(0xc)),
            results::kOk);
  EXPECT_EQ(object.script.values[properties::kAccessMode].number, 0x04010100u);
  ASSERT_EQ(props->SetProperty(properties::kCloseRequested, Variant::Of<variant_tags::kInt32>(7)),
            results::kOk);
  EXPECT_EQ(object.script.values[properties::kCloseRequested].type, HostValueType::kBool);
  ASSERT_EQ(props->SetProperty(properties::kName,
                               Variant::Of<variant_tags::kWideString>(wstring_t(u"n"))),
            results::kOk);
  EXPECT_EQ(object.script.texts[properties::kName], u"n");
  EXPECT_EQ(props->SetProperty(properties::kName, Variant::Of<variant_tags::kUInt32>(1)),
            results::kInvalidType);
  ASSERT_EQ(props->SetProperty(properties::kLastWriteTime, Variant::Of<variant_tags::kDateTime>(1)),
            results::kOk);
  EXPECT_EQ(object.script.values[properties::kLastWriteTime].number, (1 + kHostEpochOffset) * 10);
  EXPECT_EQ(props->SetProperty(0x12345678, Variant::Of<variant_tags::kDouble>(1.5)),
            results::kInvalidType);

  auto times = As<IFileAttributesTimes>(holder);
  ASSERT_EQ(times->SetAttributes(0xfffff), results::kOk);
  EXPECT_EQ(object.script.values[properties::kAttributes].number, 0xff7u);
  EXPECT_EQ(times->SetLastAccessTime(~0ull), results::kInvalidArgument);
}

TEST_F(ProxyTest, TheRawClassPassesItsTwoValuesAsTheHostHasThem) {
  ScriptedIO object;
  object.script.values[properties::kPlainValue2] = HostValue::Bool(true);
  auto holder = Proxy(class_ids::kHostIORaw);
  ASSERT_EQ(holder->AttachShared(&object), results::kOk);
  auto props = As<IObjectProperties>(holder);
  Variant value;
  ASSERT_EQ(props->GetProperty(properties::kPlainValue2, &value), results::kOk);
  EXPECT_EQ(*value.Get<variant_tags::kBool>(), true);
  ASSERT_EQ(props->SetProperty(properties::kPlainValue1, Variant::Of<variant_tags::kUInt64>(9)),
            results::kOk);
  EXPECT_EQ(object.script.values[properties::kPlainValue1].type, HostValueType::kUInt64);
}

TEST_F(ProxyTest, TheStreamReadsAtTheEndAsNothingAndKeepsItsPosition) {
  ScriptedIO object;
  object.data = {'a', 'b', 'c'};
  auto holder = Proxy(class_ids::kHostIO);
  ASSERT_EQ(holder->AttachShared(&object), results::kOk);
  auto io = As<IIO>(holder);
  char buffer[8];
  std::uint32_t done = 0;
  ASSERT_EQ(io->Read(buffer, 8, &done), results::kOk);
  EXPECT_EQ(done, 3u);
  done = 4;
  EXPECT_EQ(io->Read(buffer, 8, &done), results::kOk);
  EXPECT_EQ(done, 0u);
  std::uint64_t position = 0;
  // The size's failure is the seek's.
  object.size_code = static_cast<host_code_t>(0x800000c2);
  EXPECT_EQ(io->Seek(2, 0, &position), results::kNotInitialized);
  ASSERT_EQ(io->GetPosition(&position), results::kOk);
  EXPECT_EQ(position, 3u);
  EXPECT_EQ(io->Flush(), results::kFalse);  // the host had nothing to flush
  EXPECT_EQ(io->Read(nullptr, 1, &done), results::kInvalidArgument);
  // A holder of something that is not a host stream has no stream to give.
  ScriptedInterface31 other;
  auto wrong = Proxy(class_ids::kHostIO);
  ASSERT_EQ(wrong->AttachShared(&other), results::kOk);
  EXPECT_EQ(As<IIO>(wrong)->Read(buffer, 1, &done), results::kNotSupported);
}

TEST_F(ProxyTest, ThePhysicalDiskMapsTheHostsBusKinds) {
  struct Case {
    HostValue host;
    result_t result;
    std::uint32_t bus;
  };
  const Case cases[] = {
      {HostValue::UInt32(2), results::kOk, 2},
      {HostValue::UInt32(7), results::kOk, 1},
      {HostValue::UInt32(18), results::kOk, 7},
      {HostValue::UInt32(31), results::kOk, 4},
      {HostValue::UInt32(45), results::kOk, 5},
      {HostValue::UInt32(48), results::kOk, 6},
      {HostValue::UInt32(51), results::kOk, 3},
      {HostValue::UInt32(3), results::kOk, 0},
      {HostValue::Int64(51), results::kOk, 3},
      {HostValue::UInt32(60), results::kOk, 0},
      {HostValue{}, results::kNotMatched, 99},
      {HostValue{HostValueType::kString}, results::kInvalidType, 99},
  };
  for (const Case& c : cases) {
    ScriptedIO object;
    object.script.values[properties::kBusKind] = c.host;
    auto holder = Proxy(class_ids::kHostDisk);
    ASSERT_EQ(holder->AttachShared(&object), results::kOk);
    std::uint32_t bus = 99;
    EXPECT_EQ(As<IPhysicalDisk>(holder)->GetBusType(&bus), c.result) << c.host.number;
    EXPECT_EQ(bus, c.bus) << c.host.number;
  }
  // No such property at all: the host's "not found".
  ScriptedIO bare;
  auto holder = Proxy(class_ids::kHostDisk);
  ASSERT_EQ(holder->AttachShared(&bare), results::kOk);
  auto disk = As<IPhysicalDisk>(holder);
  std::uint32_t bus = 0;
  EXPECT_EQ(disk->GetBusType(&bus), results::kNotFound);
  EXPECT_EQ(disk->GetBusType(nullptr), results::kInvalidArgument);
  // The geometry stops at the first value missing.
  bare.script.values[properties::kCylinders] = HostValue::UInt64(0x100000000ull);
  bare.script.values[properties::kTracksPerCylinder] = HostValue::UInt32(255);
  bare.script.values[properties::kSectorsPerTrack] = HostValue{};
  PhysicalDiskGeometry geometry;
  EXPECT_EQ(disk->GetGeometry(&geometry), results::kNotMatched);
  EXPECT_EQ(geometry.Cylinders, 0x100000000ull);
  EXPECT_EQ(geometry.TracksPerCylinder, 255u);
  EXPECT_EQ(geometry.SectorsPerTrack, 0u);
  bare.script.values[properties::kRemovable] = HostValue::UInt32(2);
  bool removable = false;
  ASSERT_EQ(disk->IsRemovable(&removable), results::kOk);
  EXPECT_TRUE(removable);
  wstring_t path;
  EXPECT_EQ(disk->GetDevicePath(&path), results::kNotImplemented);
  InterfacePtr<IDiskPartitionEnumerator> partitions;
  EXPECT_EQ(disk->GetPartitions(partitions.Out()), results::kNotImplemented);
}

TEST_F(ProxyTest, DevicesOfTheSystemTreeAnswerAsDisks) {
  auto devices = Make<INfioHostFileFactory>(class_ids::kNfioHostFileFactory);
  struct Case {
    const char16_t* name;
    result_t result;
    std::uint32_t bus;
  };
  const Case cases[] = {{u"sda1", results::kOk, 3},     {u"sr0", results::kOk, 2},
                        {u"/dev/sdb", results::kOk, 7}, {u"sdc", results::kOk, 1},
                        {u"nvme0n1", results::kOk, 0},  {u"loop0", results::kNotMatched, 0}};
  for (const Case& c : cases) {
    InterfacePtr<IIO> io;
    ASSERT_EQ(devices->OpenFileSecondKind(c.name, 1, io.Out()), results::kOk);
    InterfacePtr<IPhysicalDisk> disk;
    ASSERT_EQ(io.As(disk), results::kOk);
    std::uint32_t bus = 0;
    EXPECT_EQ(disk->GetBusType(&bus), c.result);
    EXPECT_EQ(bus, c.bus);
  }
  InterfacePtr<IIO> io;
  ASSERT_EQ(devices->OpenFileSecondKind(u"sdb", 1, io.Out()), results::kOk);
  InterfacePtr<IPhysicalDisk> disk;
  ASSERT_EQ(io.As(disk), results::kOk);
  PhysicalDiskGeometry geometry;
  ASSERT_EQ(disk->GetGeometry(&geometry), results::kOk);
  EXPECT_EQ(geometry.BytesPerSector, 4096u);
  EXPECT_EQ(geometry.TracksPerCylinder, 255u);
  EXPECT_EQ(geometry.SectorsPerTrack, 63u);
  EXPECT_EQ(geometry.Cylinders, 4194304ull * 512 / (255 * 63 * 4096));
  bool removable = false;
  ASSERT_EQ(disk->IsRemovable(&removable), results::kOk);
  EXPECT_TRUE(removable);
  InterfacePtr<IIO> missing;
  EXPECT_EQ(devices->OpenFileFirstKind(u"sdq", 1, missing.Out()), results::kNotFound);
  EXPECT_EQ(system_.objects_open(), 1u);  // the sdb disk
}

TEST_F(ProxyTest, ALogicalDriveFindsThePhysicalDiskItLiesOn) {
  auto devices = Make<INfioHostFileFactory>(class_ids::kNfioHostFileFactory);
  InterfacePtr<IIO> io;
  ASSERT_EQ(devices->OpenFileFirstKind(u"sda1", 1, io.Out()), results::kOk);
  InterfacePtr<ILogicalDrive> drive;
  ASSERT_EQ(io.As(drive), results::kOk);
  InterfacePtr<IPhysicalDisk> disk;
  ASSERT_EQ(drive->GetPhysicalDisk(disk.Out()), results::kOk);
  InterfacePtr<host::IHostObjectHolder> holder;
  ASSERT_EQ(disk.As(holder), results::kOk);
  host::HostObject* object = nullptr;
  ASSERT_EQ(holder->GetHostObject(&object), results::kOk);
  EXPECT_EQ(host::testing::GetText(object, properties::kName), u"sda");
  EXPECT_EQ(drive->GetPhysicalDisk(nullptr), results::kInvalidArgument);
  std::vector<wstring_t> mounts;
  EXPECT_EQ(drive->GetMountPoints(&mounts), results::kNotImplemented);
  LogicalDriveInfo info;
  EXPECT_EQ(drive->GetInfo(&info), results::kNotImplemented);
  // Without the root's framework locator there is no way to the factory.
  system_.SetFrameworkLocator(nullptr);
  InterfacePtr<IPhysicalDisk> none;
  EXPECT_EQ(drive->GetPhysicalDisk(none.Out()), results::kNotMatched);
  EXPECT_FALSE(none);
}

TEST_F(ProxyTest, TheValueClassReadsItsOneValue) {
  ScriptedIO object;
  object.script.values[properties::kQuadValue] = HostValue::Int32(-1);
  auto holder = Proxy(class_ids::kHostValue);
  auto props = As<IObjectProperties>(holder);
  Variant value;
  EXPECT_EQ(props->GetProperty(properties::kAccessMode, &value), results::kNotFound);
  ASSERT_EQ(holder->AttachShared(&object), results::kOk);
  ASSERT_EQ(props->GetProperty(properties::kQuadValue, &value), results::kOk);
  EXPECT_EQ(*value.Get<variant_tags::kUInt64>(), ~0ull);
  EXPECT_EQ(props->GetProperty(properties::kName, &value), results::kNotFound);
  EXPECT_EQ(props->SetProperty(properties::kQuadValue, value), results::kNotImplemented);
  auto io = As<IIO>(holder);
  std::uint32_t done = 3;
  char byte;
  EXPECT_EQ(io->Read(&byte, 1, &done), results::kNotImplemented);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(io->Flush(), results::kNotImplemented);
}

TEST_F(ProxyTest, InterfaceThirtyOnePassesCallsAndCodesThrough) {
  ScriptedInterface31 object, sub;
  object.script.values[properties::kSubObject] = HostValue{HostValueType::kHostObject, 0, &sub};
  {
    auto holder = Proxy(class_ids::kHostInterface31);
    ASSERT_EQ(holder->AttachOwned(&object), results::kOk);
    auto pass = As<IHostInterface31>(holder);
    object.answer = static_cast<host_code_t>(0x800000c5);  // passed back untranslated
    EXPECT_EQ(pass->Operation1(11), static_cast<result_t>(0x800000c5));
    object.answer = 2;
    EXPECT_EQ(pass->Operation2(1, 2, 3, 4, 5), 2);
    EXPECT_EQ(object.scratch_was, 0u);
    EXPECT_EQ(pass->Operation3(), results::kNotImplemented);
    object.value3 = 0xffffffff;
    std::uint64_t value = 0;
    EXPECT_EQ(pass->Operation4(6, 7, &value), 2);
    EXPECT_EQ(value, 0xffffffffull);
    EXPECT_EQ(pass->Operation4(6, 7, nullptr), results::kInvalidArgument);
    EXPECT_EQ(pass->Operation5(1, 2, 3, 4), 2);
    EXPECT_EQ(pass->Operation6(9), 2);
    ASSERT_EQ(object.calls.size(), 5u);
    EXPECT_EQ(object.calls[0].arguments, (std::vector<std::uint32_t>{11}));
    EXPECT_EQ(object.calls[1].arguments, (std::vector<std::uint32_t>{5, 1, 3, 4}));
    EXPECT_EQ(object.calls[2].arguments, (std::vector<std::uint32_t>{6, 7}));
    EXPECT_EQ(object.calls[3].arguments, (std::vector<std::uint32_t>{1, 3, 4}));
    EXPECT_EQ(object.calls[4].arguments, (std::vector<std::uint32_t>{9}));
    // Its properties are the base's.
    Variant name;
    object.script.texts[properties::kName] = u"thirty-one";
    ASSERT_EQ(As<IObjectProperties>(holder)->GetProperty(properties::kName, &name), results::kOk);
    EXPECT_EQ(name.Get<variant_tags::kWideString>()->view(), u"thirty-one");

    EXPECT_EQ(pass->Operation7(), results::kNotImplemented);
    EXPECT_EQ(sub.script.values.at(properties::kCloseRequested).number, 1u);
    EXPECT_EQ(object.script.closes, 1);
    EXPECT_EQ(pass->Operation1(1), results::kPlatformUnspecified);
  }
  EXPECT_EQ(object.script.closes, 1);
  EXPECT_EQ(sub.script.closes, 0);
  // An attached object of another interface is refused.
  ScriptedIO io;
  auto holder = Proxy(class_ids::kHostInterface31);
  ASSERT_EQ(holder->AttachShared(&io), results::kOk);
  EXPECT_EQ(As<IHostInterface31>(holder)->Operation1(1), results::kNotSupported);
}

}  // namespace
}  // namespace zun::remoting::testing
