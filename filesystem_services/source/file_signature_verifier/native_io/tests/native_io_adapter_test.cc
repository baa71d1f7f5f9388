// The native IO adapter over a file of the project's host object system:
// the stream's seeks and reads, the access-mode and time translations, the
// own property table and its enumerator, and an adapter that no reference
// count ends.
#include "filesystem_services/source/file_signature_verifier/native_io/native_io_adapter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "remoting/source/host_objects/tests/bridge_fixture.h"
#include "zun/rtl/live_objects.h"

namespace zun::filesystem_services {
namespace {

// Answer to a seek that would land before the start of the file.
constexpr result_t kMediaError = ResultCode(0x80000059);
constexpr result_t kNotFound = ResultCode(0x8000004c);
constexpr result_t kEnd = ResultCode(0x8000004b);
// Answer of a stream call on an adapter with no host object attached.
constexpr result_t kNoObject = ResultCode(0x80010100);

class NativeIOAdapterTest : public remoting::testing::BridgeTest {
 protected:
  void TearDown() override {
    // Released before the base class tears down, because as a member it would otherwise hold the
    // stream until the fixture's destructor, after the host system's own teardown.
    io_.reset();
    BridgeTest::TearDown();
  }

  // A host object of a 10-byte file, attached to `adapter`; the stream that
  // owns it in `io_`.
  void Attach(NativeIOAdapter& adapter) {
    const std::string path = dir_.File("ten");
    // The temporary stream closes at the end of this statement, so all ten bytes are written
    // before the file is opened below.
    std::ofstream(path) << "0123456789";
    auto files = Make<INfioFileFactory>(class_ids::kNfioFileFactory);
    ASSERT_TRUE(files);
    const std::u16string name(path.begin(), path.end());
    ASSERT_EQ(files->CreateFileW(name.c_str(), 3, 7, 4, 0, io_.Out()), results::kOk);
    InterfacePtr<host::IHostObjectHolder> holder;
    ASSERT_EQ(io_.As(holder), results::kOk);
    // A borrowed pointer: `io_` owns the object and keeps it until TearDown, by which time the
    // adapter, a local of the test body, is gone. A failed ASSERT in here ends only this helper,
    // not the test that called it.
    host::HostObject* object = nullptr;
    ASSERT_EQ(holder->GetHostObject(&object), results::kOk);
    ASSERT_EQ(adapter.Attach(object), results::kOk);
  }

  InterfacePtr<IIO> io_;
};

TEST_F(NativeIOAdapterTest, StreamSeeksAndReadsAsTheTablesSay) {
  NativeIOAdapter adapter(&locator_);
  Attach(adapter);
  IIO* io = &adapter;
  std::uint64_t position = 0;
  // Origin 2 counts from the end: 10 - 1 = 9.
  ASSERT_EQ(io->Seek(2, -1, &position), results::kOk);
  EXPECT_EQ(position, 9u);
  char buffer[4] = {};
  // Starts at 7 so that a count left unwritten would show.
  std::uint32_t done = 7;
  // Four bytes are asked for and one is left, so a short read is a success with the true count.
  ASSERT_EQ(io->Read(buffer, 4, &done), results::kOk);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(buffer[0], '9');
  // At the end: nothing, success, the position kept.
  ASSERT_EQ(io->Read(buffer, 4, &done), results::kOk);
  EXPECT_EQ(done, 0u);
  ASSERT_EQ(io->GetPosition(&position), results::kOk);
  EXPECT_EQ(position, 10u);
  ASSERT_EQ(io->Seek(0, 5, nullptr), results::kOk);
  // Origin 1 counts from the current position: 5 - 20 is before the start, so the seek is refused
  // and the position stays 5.
  EXPECT_EQ(io->Seek(1, -20, &position), kMediaError);
  ASSERT_EQ(io->GetPosition(&position), results::kOk);
  EXPECT_EQ(position, 5u);
  // Origins run from 0 to 2.
  EXPECT_EQ(io->Seek(3, 0, &position), results::kInvalidArgument);
  std::uint64_t size = 0;
  ASSERT_EQ(io->GetSize(&size), results::kOk);
  EXPECT_EQ(size, 10u);
  // The adapter lets go of the host object while `io_` still owns it.
  adapter.Detach();
}

TEST_F(NativeIOAdapterTest, AccessModeAndTimesTakeTheHostsForms) {
  NativeIOAdapter adapter(&locator_);
  Attach(adapter);
  IObjectAccess* access = &adapter;
  // Opened for reading and writing.
  std::uint32_t mode = 0;
  ASSERT_EQ(access->GetAccessMode(&mode), results::kOk);
  EXPECT_EQ(mode, 3u);
  IFileAttributesTimes* times = &adapter;
  // Written and read back through both translations, the value must come out unchanged.
  ASSERT_EQ(times->SetLastWriteTime(130000000000000000ull), results::kOk);
  std::uint64_t time = 0;
  ASSERT_EQ(times->GetLastWriteTime(&time), results::kOk);
  EXPECT_EQ(time, 130000000000000000ull);
  adapter.Detach();
}

// No host object is attached: the own table works without one.
TEST_F(NativeIOAdapterTest, OtherIdsLiveInTheOwnTable) {
  NativeIOAdapter adapter(&locator_);
  IObjectProperties* properties = &adapter;
  Variant value;
  EXPECT_EQ(properties->GetProperty(0x12345678, &value), kNotFound);
  ASSERT_EQ(properties->SetProperty(0x20000002, Variant::Of<variant_tags::kUInt32>(2)), results::kOk);
  ASSERT_EQ(properties->SetProperty(0x20000001, Variant::Of<variant_tags::kUInt32>(1)), results::kOk);
  // Setting an id again replaces its value, so the count below is 2 and not 3.
  ASSERT_EQ(properties->SetProperty(0x20000002, Variant::Of<variant_tags::kUInt32>(3)), results::kOk);
  std::uint32_t count = 0;
  ASSERT_EQ(properties->GetPropertyCount(&count), results::kOk);
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(properties->GetProperty(0x20000002, &value), results::kOk);
  EXPECT_EQ(*value.Get<variant_tags::kUInt32>(), 3u);

  InterfacePtr<IPropertyEnumerator> entries;
  ASSERT_EQ(properties->EnumerateProperties(entries.Out()), results::kOk);
  // Later changes do not reach an enumerator made before them.
  ASSERT_EQ(properties->SetProperty(0x20000003, Variant::Of<variant_tags::kUInt32>(9)), results::kOk);
  std::uint32_t id = 0;
  // Entries come in ascending id order, although 0x20000002 was set first.
  ASSERT_EQ(entries->Next(&id, &value), results::kOk);
  EXPECT_EQ(id, 0x20000001u);
  EXPECT_EQ(*value.Get<variant_tags::kUInt32>(), 1u);
  // The value may be left out when only the id is wanted, and at the end both may be null.
  ASSERT_EQ(entries->Next(&id, nullptr), results::kOk);
  EXPECT_EQ(id, 0x20000002u);
  EXPECT_EQ(entries->Next(nullptr, nullptr), kEnd);
  ASSERT_EQ(entries->Reset(), results::kOk);
  ASSERT_EQ(entries->Skip(1), results::kOk);
  ASSERT_EQ(entries->Next(&id, nullptr), results::kOk);
  EXPECT_EQ(id, 0x20000002u);
  ASSERT_EQ(entries->Reset(), results::kOk);
  // Skipping past the end succeeds; only the following Next reports it.
  EXPECT_EQ(entries->Skip(100), results::kOk);
  EXPECT_EQ(entries->Next(&id, nullptr), kEnd);
  // Starts non-null to show that a refused query clears it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(entries->QueryInterface(0x1234, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(entries->QueryInterface(0xd7d72096, &out), results::kOk);
  // The enumerator, unlike the adapter, is given back through its count, so the reference from the
  // query is released.
  static_cast<IObject*>(out)->Release();
}

TEST_F(NativeIOAdapterTest, NoReferenceCountEndsIt) {
  // Taken before the adapter exists, to compare with the count after its scope ends.
  const std::uint32_t live = LiveObjects::Count();
  {
    NativeIOAdapter adapter(&locator_);
    IIO* io = &adapter;
    EXPECT_EQ(io->AddRef(), 1u);
    // The count reads 1 whatever is called; the second Release, one more than the AddRefs, must
    // not destroy an object that lives on the stack.
    EXPECT_EQ(io->Release(), 1u);
    EXPECT_EQ(io->Release(), 1u);
    // Still there: without a host object its stream fails as it should.
    std::uint32_t done = 0;
    char byte = 0;
    EXPECT_EQ(io->Read(&byte, 1, &done), kNoObject);
    // The references gained here are not released, which is right only because the adapter does
    // not count them.
    for (iid_t iid : {0u, 10u, 0x3a4e9ae4u, 0xb9a5309bu, 0xbbdf74f6u, 0x79e672f8u}) {
      void* out = nullptr;
      EXPECT_EQ(io->QueryInterface(iid, &out), results::kOk) << std::hex << iid;
      EXPECT_NE(out, nullptr);
    }
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(io->QueryInterface(0x1234, &out), results::kNoInterface);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(LiveObjects::Count(), live);
}

}  // namespace
}  // namespace zun::filesystem_services
