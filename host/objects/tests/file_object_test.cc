// Files as host IO objects, through the root of a host object system, on
// real files in a temporary directory.
#include <gtest/gtest.h>

#include <cstring>

#include "host/objects/host_object_system.h"
#include "host/objects/tests/host_test_support.h"

namespace zun::host::testing {
namespace {

// Drives file objects through the root of a host object system and compares the outcome with real
// files in a temporary directory. Each object is created, configured with path, access and open
// mode, and opened by sysCreateObjectDone. Data calls answer kNotReady before that, and
// configuration is refused after it. Temporary files are the exception and can be used as soon as
// they are made. Objects must be closed in every test, including those whose open failed, because
// teardown expects none left open.
class FileObjectTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(system_.objects_open(), 0u); }

  // A native-file object, configured, not yet finished.
  HostIO* Configure(const std::string& path, std::uint32_t access, std::uint32_t mode) {
    HostObject* object = nullptr;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns a pointer. The null check below does the leaving.
    EXPECT_EQ(system_.root()->sysCreateObject(&object, host_iids::kIO, plugins::kNativeFile, 0),
              host_codes::kOk);
    if (!object) return nullptr;
    EXPECT_EQ(SetText(object, properties::kFullName, Wide(path)), host_codes::kOk);
    EXPECT_EQ(object->SetProperty(properties::kAccessMode, HostValue::UInt32(access)),
              host_codes::kOk);
    EXPECT_EQ(object->SetProperty(properties::kOpenMode, HostValue::UInt32(mode)), host_codes::kOk);
    return static_cast<HostIO*>(object);
  }

  // Must come before system_, which is built from its path.
  TempDir dir_;
  HostObjectSystem system_{{dir_.path(), "/sys"}};
};

constexpr std::uint32_t kReadWrite = access_bits::kRead | access_bits::kWrite;

TEST_F(FileObjectTest, WritesAndReadsAtOffsetsOfARealFile) {
  const std::string path = dir_.File("data.bin");
  // kCreateNew fails on an existing file, so the kCreated below also shows that the file was
  // absent until the object was finished.
  HostIO* file = Configure(path, kReadWrite, open_mode_bits::kCreateNew);
  ASSERT_NE(file, nullptr);
  // Data calls wait for the object to be finished.
  std::uint32_t done = 7;
  char buffer[32] = {};
  // The count starts at 7, so the 0 shows that a call made too early still writes it.
  EXPECT_EQ(file->SeekRead(0, buffer, 4, &done), host_codes::kNotReady);
  EXPECT_EQ(done, 0u);
  ASSERT_EQ(file->sysCreateObjectDone(), host_codes::kCreated);

  ASSERT_EQ(file->SeekWrite(0, "hello world", 11, &done), host_codes::kOk);
  EXPECT_EQ(done, 11u);
  // Overwrites bytes 6 to 10 in place. The file stays 11 bytes long and the first six bytes are
  // kept.
  ASSERT_EQ(file->SeekWrite(6, "WORLD", 5, &done), host_codes::kOk);
  // Asks for 32 bytes and gets 11. A short read is a success, with the count telling how much of
  // the buffer is valid.
  ASSERT_EQ(file->SeekRead(0, buffer, sizeof buffer, &done), host_codes::kOk);
  EXPECT_EQ(std::string(buffer, done), "hello WORLD");
  ASSERT_EQ(file->SeekRead(6, buffer, 3, &done), host_codes::kOk);
  EXPECT_EQ(std::string(buffer, done), "WOR");
  // Offset 11 is just past the last byte, 10. Reading there, or far beyond at 1000, is end of data
  // with a count of 0, not an ordinary success.
  EXPECT_EQ(file->SeekRead(11, buffer, 3, &done), host_codes::kEndOfData);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(file->SeekRead(1000, buffer, 3, &done), host_codes::kEndOfData);

  std::uint64_t size = 0;
  ASSERT_EQ(file->GetSize(&size, 0), host_codes::kOk);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(file->GetSize(&size, 1), host_codes::kInvalidArgument);
  // Cuts the 11 bytes down to the first 5, which is why the file reads "hello" at the end.
  ASSERT_EQ(file->SetSize(5), host_codes::kOk);
  EXPECT_EQ(file->Flush(), host_codes::kOk);
  // The name is the last part of the path, while the full name gives back the path as it was set.
  EXPECT_EQ(GetText(file, properties::kName), u"data.bin");
  EXPECT_EQ(GetText(file, properties::kFullName), Wide(path));
  EXPECT_EQ(file->Close(), host_codes::kOk);
  EXPECT_EQ(ReadFile(path), "hello");
  EXPECT_EQ(system_.objects_made(), 1u);
  EXPECT_EQ(system_.objects_closed(), 1u);
}

// One row of the open mode table: the mode, whether the file is there beforehand, and what
// finishing must answer and leave on disk.
struct DispositionCase {
  // Becomes part of the test's name, so it must be unique among the rows and hold characters that
  // googletest accepts there.
  const char* name;
  std::uint32_t mode;
  bool exists;
  host_code_t done;
  const char* contents;  // afterwards; null: no file
};

class DispositionTest : public FileObjectTest,
                        public ::testing::WithParamInterface<DispositionCase> {};

TEST_P(DispositionTest, OpensAsTheOpenModeSays) {
  const DispositionCase& c = GetParam();
  const std::string path = dir_.File("f.txt");
  if (c.exists) WriteFile(path, "old contents");
  HostIO* file = Configure(path, kReadWrite, c.mode);
  ASSERT_NE(file, nullptr);
  // The answer tells more than success: kExisted or kCreated says whether the file was there
  // before, even when its contents were emptied.
  EXPECT_EQ(file->sysCreateObjectDone(), c.done);
  // A failed open still leaves an object to close. Contents are compared after closing.
  file->Close();
  if (c.contents) {
    EXPECT_EQ(ReadFile(path), c.contents);
  } else {
    // Null contents mean that the failed open must not have created the file on its way.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

// Mode 0 opens or creates and keeps the data. kTruncate empties an existing file but doesn't
// create a missing one, and kCreateAlways does both. An emptied file has the contents "", which
// differs from null.
INSTANTIATE_TEST_SUITE_P(
    Modes, DispositionTest,
    ::testing::Values(DispositionCase{"OpenAlwaysKeeps", 0, true, host_codes::kExisted,
                                      "old contents"},
                      DispositionCase{"OpenAlwaysCreates", 0, false, host_codes::kCreated, ""},
                      DispositionCase{"OpenExistingMissing", open_mode_bits::kOpenExisting, false,
                                      results::kFileNotFound, nullptr},
                      DispositionCase{"OpenExistingKeeps", open_mode_bits::kOpenExisting, true,
                                      host_codes::kExisted, "old contents"},
                      DispositionCase{"CreateNewExisting", open_mode_bits::kCreateNew, true,
                                      host_codes::kAlreadyExists, "old contents"},
                      DispositionCase{"TruncateEmpties", open_mode_bits::kTruncate, true,
                                      host_codes::kExisted, ""},
                      DispositionCase{"TruncateMissing", open_mode_bits::kTruncate, false,
                                      results::kFileNotFound, nullptr},
                      DispositionCase{"CreateAlwaysEmpties", open_mode_bits::kCreateAlways, true,
                                      host_codes::kExisted, ""},
                      DispositionCase{"CreateAlwaysCreates", open_mode_bits::kCreateAlways, false,
                                      host_codes::kCreated, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileObjectTest, EmptyingNeedsWriteAccess) {
  const std::string path = dir_.File("keep.txt");
  WriteFile(path, "keep");
  // kCreateAlways would empty the existing file, which read access doesn't allow. The open is
  // refused before the data is touched, so "keep" survives.
  HostIO* file = Configure(path, access_bits::kRead, open_mode_bits::kCreateAlways);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->sysCreateObjectDone(), host_codes::kInvalidArgument);
  file->Close();
  EXPECT_EQ(ReadFile(path), "keep");
}

TEST_F(FileObjectTest, ADeniedShareFailsTheSecondOpenWithoutTouchingTheFile) {
  const std::string path = dir_.File("shared.txt");
  WriteFile(path, "first");
  // No disposition bit is set beside the deny bit, so the file is opened with its data kept.
  HostIO* first = Configure(path, kReadWrite, open_mode_bits::kDenyWrite);
  ASSERT_EQ(first->sysCreateObjectDone(), host_codes::kExisted);
  // Truncation waits for the lock: the refused open leaves the data alone.
  HostIO* second = Configure(path, kReadWrite, open_mode_bits::kTruncate);
  // The first object denies writing and the second asks for it, so they conflict although the
  // second denies nothing itself.
  EXPECT_EQ(second->sysCreateObjectDone(), results::kSharingViolation);
  second->Close();
  // Read while the first object is still open, so the contents are those the refused open left
  // behind.
  EXPECT_EQ(ReadFile(path), "first");
  first->Close();
  // Two opens that deny nothing share the file.
  HostIO* a = Configure(path, access_bits::kRead, 0);
  HostIO* b = Configure(path, access_bits::kRead, 0);
  // Both were configured before either was finished. Sharing is settled here, when each one opens.
  EXPECT_EQ(a->sysCreateObjectDone(), host_codes::kExisted);
  EXPECT_EQ(b->sysCreateObjectDone(), host_codes::kExisted);
  a->Close();
  b->Close();
}

TEST_F(FileObjectTest, PropertiesFollowTheirRules) {
  const std::string path = dir_.File("p.txt");
  HostIO* file = Configure(path, kReadWrite, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->SetProperty(0x12345678, HostValue::UInt32(1)), host_codes::kPropertyNotFound);
  // The access mode is unsigned, and -1 doesn't fit. It is refused instead of wrapping to a mask
  // with all bits set.
  EXPECT_EQ(file->SetProperty(properties::kAccessMode, HostValue::Int32(-1)),
            host_codes::kInvalidArgument);
  EXPECT_EQ(SetText(file, properties::kAccessMode, u"x"), host_codes::kInvalidArgument);
  // The name is set by the object itself, so callers are refused even now, while configuration is
  // still open.
  EXPECT_EQ(SetText(file, properties::kName, u"other"), results::kInvalidState);
  ASSERT_EQ(file->sysCreateObjectDone(), host_codes::kCreated);
  // Configuration is over once the file is open.
  EXPECT_EQ(file->SetProperty(properties::kAccessMode, HostValue::UInt32(1)),
            results::kInvalidState);
  EXPECT_EQ(SetText(file, properties::kFullName, u"/elsewhere"), results::kInvalidState);
  // An object is finished once. A second call is an invalid state and doesn't reopen the file.
  EXPECT_EQ(file->sysCreateObjectDone(), results::kInvalidState);
  // Kept words change at any time.
  EXPECT_EQ(file->SetProperty(properties::kCloseRequested, HostValue::Bool(true)), host_codes::kOk);
  EXPECT_EQ(GetValue(file, properties::kCloseRequested).number, 1u);
  EXPECT_EQ(file->SetProperty(properties::kAttributes, HostValue::UInt32(0x21)), host_codes::kOk);
  // Still the mode configured at the start, so the refused changes above left no trace.
  HostValue access = GetValue(file, properties::kAccessMode);
  EXPECT_EQ(access.type, HostValueType::kUInt32);
  EXPECT_EQ(access.number, kReadWrite);
  EXPECT_EQ(GetValue(file, properties::kFullName).type, HostValueType::kString);

  // Text reads measure, refuse a short buffer and other code pages.
  std::uint32_t length = 0;
  // Three char16_t are 6 bytes, too few for "p.txt". The length still reports the need: 5 units *
  // 2 = 10 bytes, without a terminator.
  char16_t small[3];
  EXPECT_EQ(
      file->GetStringProperty(properties::kName, small, sizeof small, &length, kCodePageUtf16),
      results::kBufferTooSmall);
  EXPECT_EQ(length, 10u);
  // A null buffer of size 0 would otherwise just measure, so the code page is checked for
  // measuring calls too.
  EXPECT_EQ(file->GetStringProperty(properties::kName, nullptr, 0, &length, 65001),
            host_codes::kInvalidArgument);
  file->Close();
}

TEST_F(FileObjectTest, TimesAreTheFilesOwn) {
  HostIO* file = Configure(dir_.File("t.txt"), kReadWrite, 0);
  ASSERT_EQ(file->sysCreateObjectDone(), host_codes::kCreated);
  // 2001-09-09 01:46:40 UTC plus 1.25 s, in host units.
  const std::uint64_t when = (62135596800ull + 1000000000ull) * kHostTimeUnitsPerSecond + 125000000;
  EXPECT_EQ(file->SetProperty(properties::kLastWriteTime, HostValue::DateTime(when)),
            host_codes::kOk);
  // Ten units later is 100 ns, so the two times differ by less than a microsecond. Mixing them up
  // or rounding more coarsely would show in the reads below.
  EXPECT_EQ(file->SetProperty(properties::kLastAccessTime, HostValue::DateTime(when + 10)),
            host_codes::kOk);
  HostValue write = GetValue(file, properties::kLastWriteTime);
  EXPECT_EQ(write.type, HostValueType::kDateTime);
  EXPECT_EQ(write.number, when);
  EXPECT_EQ(GetValue(file, properties::kLastAccessTime).number, when + 10);
  // 0 leaves a time alone; Linux keeps no settable creation time.
  EXPECT_EQ(file->SetProperty(properties::kLastWriteTime, HostValue::DateTime(0)), host_codes::kOk);
  EXPECT_EQ(GetValue(file, properties::kLastWriteTime).number, when);
  EXPECT_EQ(file->SetProperty(properties::kCreationTime, HostValue::DateTime(when)),
            results::kNotSupported);
  file->Close();
}

TEST_F(FileObjectTest, ATemporaryFileIsCompleteWhenMade) {
  HostObject* object = nullptr;
  ASSERT_EQ(system_.root()->sysCreateObject(&object, host_iids::kIO, plugins::kTemporaryFile, 0),
            host_codes::kOk);
  auto* file = static_cast<HostIO*>(object);
  std::uint32_t done = 0;
  // Works without configuring or finishing the object. Writing at offset 3 of an empty file leaves
  // bytes 0 to 2 as zeros, so the read finds 6 bytes.
  ASSERT_EQ(file->SeekWrite(3, "abc", 3, &done), host_codes::kOk);
  char buffer[8] = {};
  ASSERT_EQ(file->SeekRead(0, buffer, sizeof buffer, &done), host_codes::kOk);
  EXPECT_EQ(done, 6u);
  // Compared with memcmp because the data starts with zero bytes, where a C string would end.
  EXPECT_EQ(std::memcmp(buffer, "\0\0\0abc", 6), 0);
  // Finishing is not needed here but is accepted, so a caller may treat this object like the
  // others.
  EXPECT_EQ(file->sysCreateObjectDone(), host_codes::kExisted);
  // Anonymous: nothing is left in the directory.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  file->Close();
}

TEST_F(FileObjectTest, TheRootRefusesWhatItCannotMake) {
  HostRoot* root = system_.root();
  // A non-null start value, so the null check below proves that a refused creation clears the
  // caller's pointer.
  HostObject* object = reinterpret_cast<HostObject*>(0x1);
  EXPECT_EQ(root->sysCreateObject(&object, host_iids::kIO, 12345, 0), host_codes::kObjectNotFound);
  EXPECT_EQ(object, nullptr);
  // The plugin is known here but the interface is not one it offers, and in the next call the last
  // argument is not 0. Both are argument errors, unlike the unknown plugin above.
  EXPECT_EQ(root->sysCreateObject(&object, host_iids::kInterface31, plugins::kNativeFile, 0),
            host_codes::kInvalidArgument);
  EXPECT_EQ(root->sysCreateObject(&object, host_iids::kIO, plugins::kNativeFile, 1),
            host_codes::kInvalidArgument);
  EXPECT_EQ(root->sysCreateObject(nullptr, host_iids::kIO, plugins::kNativeFile, 0),
            host_codes::kInvalidArgument);
  EXPECT_EQ(root->Close(), results::kNotSupported);
  // Refused creations are not counted. This has to be checked before Configure below makes real
  // objects.
  EXPECT_EQ(system_.objects_made(), 0u);
  // A directory is no file; a missing directory on the way is reported.
  HostIO* dir = Configure(dir_.path(), access_bits::kRead, open_mode_bits::kOpenExisting);
  EXPECT_EQ(dir->sysCreateObjectDone(), results::kAccessDenied);
  dir->Close();
  HostIO* deep = Configure(dir_.File("no/such/file"), kReadWrite, 0);
  // Pins down just that the answer is negative, which is how failures differ from answers such as
  // kCreated and kExisted.
  EXPECT_LT(deep->sysCreateObjectDone(), 0);
  deep->Close();
}

}  // namespace
}  // namespace zun::host::testing
