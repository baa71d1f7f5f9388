/*
 * Exercises the file stream that CreateIOFromFile hands out behind IIO, then the FileHandle class
 * on its own. The stream tests open files by name in a temporary directory, drive them through the
 * interface and check the result from outside with ReadFile or std::filesystem. A stream closes
 * its file when its last reference goes, so the tests reset the pointer, or leave its scope,
 * before they depend on the file being closed. Many output variables start with an odd value, so
 * that a call which should write them, or should leave them alone, is caught either way.
 */
#include "zun/rtl/file_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "zun/rtl/fs/file_handle.h"
#include "zun/rtl/fs/tests/fs_test_support.h"
#include "zun/rtl/interface_ptr.h"
#include "zun/rtl/live_objects.h"
#include "zun/rtl/sync/tests/check_recorder.h"

namespace zun {
namespace {

namespace fs = std::filesystem;
namespace ff = file_flags;

// Carries no share bits, so an open with these flags alone is exclusive: another open of the same
// file answers kSharingViolation until the stream is released.
constexpr std::uint32_t kReadWrite = ff::ReadAccess | ff::WriteAccess;
constexpr std::uint32_t kShareAll = ff::ShareRead | ff::ShareWrite;

class FileIOTest : public testing::TempDirTest {
 protected:
  // Opens `name` with ff::Normal and checks the answer against `expected`. The result is an empty
  // pointer when a failure was expected, so callers that only test the refusal can ignore it.
  InterfacePtr<IIO> Open(std::string_view name, std::uint32_t access_share, std::uint32_t creation,
                         result_t expected = results::kOk) {
    IIO* io = reinterpret_cast<IIO*>(this);  // must be overwritten
    EXPECT_EQ(CreateIOFromFile(Wide(name), access_share, creation, ff::Normal, &io), expected)
        << name;
    // The pointer went in non-null, so finding null here proves that the failing call stored null
    // itself.
    if (Failed(expected)) {
      EXPECT_EQ(io, nullptr);
    }
    // Adopt takes over the one reference the call handed out without adding another; the counts
    // checked in IsAnObjectWithIdsZeroAndTen depend on that.
    return InterfacePtr<IIO>::Adopt(io);
  }

  static std::uint64_t Position(IIO* io) {
    // Starts at a value no test expects, so a call that answers kOk without writing cannot pass
    // for position 0.
    std::uint64_t position = ~0ull;
    EXPECT_EQ(io->GetPosition(&position), results::kOk);
    return position;
  }
  static std::string Read(IIO* io, std::uint32_t count) {
    std::string bytes(count, '\0');
    std::uint32_t done = ~0u;
    EXPECT_EQ(io->Read(bytes.data(), count, &done), results::kOk);
    // Cuts the string to the reported count, so one comparison checks both count and bytes: a
    // short read gives a shorter string, the end of the file an empty one.
    bytes.resize(done);
    return bytes;
  }
  static void Write(IIO* io, std::string_view bytes) {
    std::uint32_t done = 0;
    EXPECT_EQ(io->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done),
              results::kOk);
    // The whole text has to go out in one call; a partial write would fail here.
    EXPECT_EQ(done, bytes.size());
  }
};

TEST_F(FileIOTest, WritesReadsAndSeeks) {
  InterfacePtr<IIO> io = Open("data", kReadWrite, ff::CreateAlways);
  ASSERT_TRUE(io);
  Write(io.get(), "hello world");
  std::uint64_t size = 0;
  EXPECT_EQ(io->GetSize(&size), results::kOk);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(Position(io.get()), 11u);

  // The cases share one stream and run in order, each from where the last one ended. With 11
  // bytes: 0+6 is 6, then 6-2 is 4, 11-5 is 6, and 11+4 is 15, which is past the end and still
  // accepted. The final contents show that seeking there did not lengthen the file.
  struct Case {
    std::uint32_t origin;
    std::int64_t distance;
    std::uint64_t position;
  } cases[] = {{0, 6, 6}, {1, -2, 4}, {2, -5, 6}, {2, 4, 15}, {0, 0, 0}};
  for (const Case& c : cases) {
    std::uint64_t position = ~0ull;
    EXPECT_EQ(io->Seek(c.origin, c.distance, &position), results::kOk);
    EXPECT_EQ(position, c.position);
  }
  // Seek takes a null position when the caller does not want the answer, whereas GetPosition
  // refuses null. Five bytes are left from offset 6.
  EXPECT_EQ(io->Seek(0, 6, nullptr), results::kOk);
  EXPECT_EQ(Read(io.get(), 100), "world");  // a short read is no failure
  EXPECT_EQ(Read(io.get(), 100), "");       // the end: 0 and a count of 0
  EXPECT_EQ(io->Flush(), results::kOk);
  // Drops the only reference, which closes the file before its contents are compared.
  io.reset();
  EXPECT_EQ(ReadFile("data"), "hello world");
}

// Origin 3 is refused by the stream, although FileHandle itself counts unknown origins from the
// start. From position 4, a distance of -5 would land at -1. Both refusals must leave the position
// at 4.
TEST_F(FileIOTest, SeekRefusesWhatItCannotDoWithoutMoving) {
  WriteFile("data", "0123456789");
  InterfacePtr<IIO> io = Open("data", ff::ReadAccess, ff::OpenExisting);
  ASSERT_EQ(io->Seek(0, 4, nullptr), results::kOk);
  std::uint64_t position = 77;
  EXPECT_EQ(io->Seek(3, 1, &position), results::kInvalidArgument);
  // A refused seek leaves the caller's variable untouched as well.
  EXPECT_EQ(position, 77u);
  EXPECT_EQ(io->Seek(1, -5, &position), results::kInvalidArgument);  // before the start
  EXPECT_EQ(Position(io.get()), 4u);
  EXPECT_EQ(io->GetPosition(nullptr), results::kInvalidArgument);
  EXPECT_EQ(io->GetSize(nullptr), results::kInvalidArgument);
}

// The position moves to the new end whether the file shrinks (from 100 to 10) or grows (from 10 to
// 20).
TEST_F(FileIOTest, SetSizeLeavesThePositionAtTheNewEnd) {
  InterfacePtr<IIO> io = Open("data", kReadWrite, ff::CreateNew);
  Write(io.get(), std::string(100, 'x'));
  EXPECT_EQ(io->SetSize(10), results::kOk);
  EXPECT_EQ(Position(io.get()), 10u);
  std::uint64_t size = 0;
  EXPECT_EQ(io->GetSize(&size), results::kOk);
  EXPECT_EQ(size, 10u);

  EXPECT_EQ(io->SetSize(20), results::kOk);  // extends with zeros
  EXPECT_EQ(Position(io.get()), 20u);
  // Four bytes from offset 8 straddle the old end at 10: two remaining 'x' and two zeros from the
  // extension. The expected string is given its length because a plain literal would end at the
  // first zero.
  EXPECT_EQ(io->Seek(0, 8, nullptr), results::kOk);
  EXPECT_EQ(Read(io.get(), 4), std::string("xx\0\0", 4));
  EXPECT_EQ(io->SetSize(~0ull), results::kInvalidArgument);
}

// The live-object count must come back to its starting value, so a failed open may not leave a
// stream behind. A missing last component and a missing directory give different errors.
TEST_F(FileIOTest, OpeningAMissingFileHandsOutNoStream) {
  const std::uint32_t before = LiveObjects::Count();
  Open("missing", ff::ReadAccess | ff::ShareRead, ff::OpenExisting, results::kFileNotFound);
  Open("no_dir/missing", ff::ReadAccess, ff::OpenExisting, results::kPathNotFound);
  // Truncating needs write access, and that is checked ahead of the file's absence: with
  // kReadWrite the same creation word answers kFileNotFound.
  Open("missing", ff::ReadAccess, ff::TruncateExisting, results::kInvalidArgument);
  EXPECT_EQ(LiveObjects::Count(), before);
  EXPECT_FALSE(fs::exists(Path("missing")));
  EXPECT_EQ(CreateIOFromFile(Wide("missing"), ff::ReadAccess, ff::OpenAlways, 0, nullptr),
            results::kInvalidArgument);
}

TEST_F(FileIOTest, CreationWords) {
  struct Case {
    std::uint32_t creation;
    bool exists;
    result_t expected;
    const char* contents_after;  // null: no file
  } cases[] = {
      {ff::CreateAlways, true, results::kOk, ""},
      {ff::CreateAlways, false, results::kOk, ""},
      {ff::CreateNew, true, results::kAlreadyExists, "old"},
      {ff::CreateNew, false, results::kOk, ""},
      {ff::OpenAlways, true, results::kOk, "old"},
      {ff::OpenAlways, false, results::kOk, ""},
      {ff::OpenExisting, true, results::kOk, "old"},
      {ff::OpenExisting, false, results::kFileNotFound, nullptr},
      {ff::TruncateExisting, true, results::kOk, ""},
      {ff::TruncateExisting, false, results::kFileNotFound, nullptr},
      // Any other word opens an existing file.
      {0, true, results::kOk, "old"},
      {0, false, results::kFileNotFound, nullptr},
      {77, true, results::kOk, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "creation " << c.creation << " exists " << c.exists);
    std::error_code ignored;
    // Every case starts without the file the previous one may have left, and then gets a fresh
    // "old" if it needs one.
    fs::remove(Path("f"), ignored);
    if (c.exists) WriteFile("f", "old");
    InterfacePtr<IIO> io = Open("f", kReadWrite, c.creation, c.expected);
    EXPECT_EQ(static_cast<bool>(io), Succeeded(c.expected));
    io.reset();
    // An empty string asks for a file that exists with no contents; null asks for no file at all.
    if (c.contents_after) {
      EXPECT_EQ(ReadFile("f"), c.contents_after);
    } else {
      EXPECT_FALSE(fs::exists(Path("f")));
    }
  }
}

// The reader and the writer are open together, so both must share reading and writing; otherwise
// the second open would fail on sharing before access could be tested.
TEST_F(FileIOTest, AccessIsEnforced) {
  WriteFile("data", "abc");
  InterfacePtr<IIO> reader = Open("data", ff::ReadAccess | kShareAll, ff::OpenExisting);
  std::uint32_t done = 9;
  EXPECT_EQ(reader->Write("x", 1, &done), results::kAccessDenied);
  // The count keeps its 9: a denied write does not even store 0.
  EXPECT_EQ(done, 9u);
  EXPECT_EQ(reader->SetSize(0), results::kAccessDenied);
  EXPECT_EQ(Read(reader.get(), 3), "abc");  // the stream keeps working after a failure

  InterfacePtr<IIO> writer = Open("data", ff::WriteAccess | kShareAll, ff::OpenExisting);
  char byte;
  EXPECT_EQ(writer->Read(&byte, 1, &done), results::kAccessDenied);
  // This stream may not read at all, yet the answer is kInvalidArgument: the null buffer is
  // noticed before the missing access.
  EXPECT_EQ(writer->Read(nullptr, 1, &done), results::kInvalidArgument);

  // A read-only stream may not empty the file it opens.
  Open("data", ff::ReadAccess | kShareAll, ff::TruncateExisting, results::kInvalidArgument);
  EXPECT_EQ(ReadFile("data"), "abc");

  fs::create_directory(Path("dir"));
  // A directory that exists answers kAccessDenied, not one of the not-found errors.
  Open("dir", ff::ReadAccess, ff::OpenExisting, results::kAccessDenied);
}

TEST_F(FileIOTest, SharingBetweenOpens) {
  WriteFile("data", "keep");
  {
    // Held inside its own braces so that the exclusive open ends before the shared ones below
    // begin.
    InterfacePtr<IIO> exclusive = Open("data", kReadWrite, ff::OpenExisting);
    Open("data", ff::ReadAccess | ff::ShareRead, ff::OpenExisting, results::kSharingViolation);
    // Refused before it could empty the file its holder works on.
    Open("data", kReadWrite, ff::CreateAlways, results::kSharingViolation);
    EXPECT_EQ(Read(exclusive.get(), 10), "keep");
  }
  // Sharing must agree in both directions. The first two opens only read and both allow readers,
  // so they coexist; the third also only reads but shares nothing, which conflicts with the
  // readers already there.
  InterfacePtr<IIO> first = Open("data", ff::ReadAccess | ff::ShareRead, ff::OpenExisting);
  InterfacePtr<IIO> second = Open("data", ff::ReadAccess | kShareAll, ff::OpenExisting);
  Open("data", ff::ReadAccess, ff::OpenExisting, results::kSharingViolation);
  EXPECT_EQ(Read(second.get(), 10), "keep");
}

TEST_F(FileIOTest, TheReadOnlyAttributeMakesAReadOnlyFile) {
  // Calls CreateIOFromFile directly because Open passes ff::Normal, and this test needs the
  // ReadOnly attribute.
  IIO* raw = nullptr;
  ASSERT_EQ(CreateIOFromFile(Wide("ro"), kReadWrite, ff::CreateNew, ff::ReadOnly, &raw),
            results::kOk);
  InterfacePtr<IIO> io = InterfacePtr<IIO>::Adopt(raw);
  Write(io.get(), "mine");  // the creator still writes
  io.reset();
  // No write bit may be left for owner, group or others, though the stream that created the file
  // could still write to it.
  EXPECT_EQ(fs::status(Path("ro")).permissions() &
                (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  EXPECT_EQ(ReadFile("ro"), "mine");
}

TEST_F(FileIOTest, IsAnObjectWithIdsZeroAndTen) {
  const std::uint32_t before = LiveObjects::Count();
  InterfacePtr<IIO> io = Open("data", kReadWrite, ff::CreateAlways);
  EXPECT_EQ(LiveObjects::Count(), before + 1);

  // Both ids lead to the same pointer. Each successful query adds a reference, so the Release that
  // follows must answer 1, the reference `io` holds.
  void* out = nullptr;
  EXPECT_EQ(io->QueryInterface(0, &out), results::kOk);
  EXPECT_EQ(out, io.get());
  EXPECT_EQ(io->Release(), 1u);
  EXPECT_EQ(io->QueryInterface(IIO::kIid, &out), results::kOk);
  EXPECT_EQ(out, io.get());
  EXPECT_EQ(io->Release(), 1u);
  // Non-null beforehand, to show that a refused query clears the pointer.
  out = &out;
  EXPECT_EQ(io->QueryInterface(0x9c6d308a, &out), results::kNoInterface);
  EXPECT_EQ(out, nullptr);

  io.reset();
  EXPECT_EQ(LiveObjects::Count(), before);
  // Closed with the last reference: an exclusive open succeeds again.
  EXPECT_TRUE(Open("data", kReadWrite, ff::OpenExisting));
}

TEST_F(FileIOTest, NamesReachTheFileSystemAsUtf8) {
  // The last character lies outside the basic plane, so it is a surrogate pair in UTF-16 and has
  // to become a single four-byte sequence in UTF-8.
  const std::u16string name = root_.u16string() + u"/\u00e9t\u00e9 \U0001F600";
  IIO* raw = nullptr;
  ASSERT_EQ(CreateIOFromFile(name, kReadWrite, ff::CreateNew, 0, &raw), results::kOk);
  // The temporary pointer releases the stream at the end of this statement, which closes the file.
  InterfacePtr<IIO>::Adopt(raw);
  EXPECT_TRUE(fs::is_regular_file(root_ / fs::path(u8"\u00e9t\u00e9 \U0001F600")));
}

// Closing a handle that holds nothing succeeds, while the other operations answer kInvalidHandle.
// An empty path and a lone surrogate, which has no UTF-8 form, are refused with different errors.
TEST(FileHandleTest, AnUnopenedHandleAnswersInvalidHandle) {
  FileHandle handle;
  EXPECT_FALSE(handle.is_open());
  std::uint64_t size;
  std::uint32_t done;
  char byte;
  EXPECT_EQ(handle.GetSize(&size), results::kInvalidHandle);
  EXPECT_EQ(handle.Read(1, &byte, &done), results::kInvalidHandle);
  EXPECT_EQ(handle.Seek(0, 0, nullptr), results::kInvalidHandle);
  EXPECT_EQ(handle.Close(), results::kOk);
  EXPECT_EQ(handle.Create(u"", ff::ReadAccess, ff::OpenExisting, 0), results::kInvalidArgument);
  EXPECT_EQ(handle.Create(std::u16string(1, char16_t{0xD800}), ff::ReadAccess, ff::OpenExisting, 0),
            results::kInvalidPathName);
}

using FileHandleFileTest = testing::TempDirTest;

// The first seek stops at 9, so the 3 that follows can only be counted from the start: from the
// current position it would be 12, from the end 13.
TEST_F(FileHandleFileTest, UnknownOriginsCountFromTheStart) {
  WriteFile("data", "0123456789");
  FileHandle handle;
  ASSERT_EQ(handle.Create(Wide("data"), ff::ReadAccess, ff::OpenExisting, 0), results::kOk);
  std::uint64_t position = 0;
  ASSERT_EQ(handle.Seek(2, -1, &position), results::kOk);
  EXPECT_EQ(position, 9u);
  ASSERT_EQ(handle.Seek(7, 3, &position), results::kOk);
  EXPECT_EQ(position, 3u);
}

TEST_F(FileHandleFileTest, CreatingOverAnOpenFileReplacesIt) {
  WriteFile("a", "first");
  WriteFile("b", "second");
  FileHandle handle;
  ASSERT_EQ(handle.Create(Wide("a"), kReadWrite, ff::OpenExisting, 0), results::kOk);
  testing::CheckRecorder checks;
  // A failed open keeps the file held.
  EXPECT_EQ(handle.Create(Wide("none"), kReadWrite, ff::OpenExisting, 0), results::kFileNotFound);
  // Creating over a handle that is still open raises a check report; the recorder was set up after
  // the first Create and counts from there.
  EXPECT_EQ(checks.reports(), 1);
  std::uint64_t size = 0;
  EXPECT_EQ(handle.GetSize(&size), results::kOk);
  // Five bytes is the length of "first", so the handle still holds "a"; after the next Create the
  // size is 6, the length of "second".
  EXPECT_EQ(size, 5u);

  EXPECT_EQ(handle.Create(Wide("b"), kReadWrite, ff::OpenExisting, 0), results::kOk);
  EXPECT_EQ(handle.GetSize(&size), results::kOk);
  EXPECT_EQ(size, 6u);
  // "a" was closed: its exclusive lock is gone.
  FileHandle other;
  EXPECT_EQ(other.Create(Wide("a"), kReadWrite, ff::OpenExisting, 0), results::kOk);

  // Moving hands the open file over and leaves the source closed.
  FileHandle moved(std::move(handle));
  EXPECT_FALSE(handle.is_open());
  EXPECT_EQ(moved.GetSize(&size), results::kOk);
  EXPECT_EQ(moved.Close(), results::kOk);
  EXPECT_EQ(moved.GetSize(&size), results::kInvalidHandle);
}

}  // namespace
}  // namespace zun
