/*
 * Exercises the small helpers that storages share: name copying, UTF-8 conversion, stream reading
 * and writing, and file replacement. The stream tests run against MemoryIO with its limits and
 * fail flags set, while the file tests work in a real temporary directory. File failures are
 * forced through the replace hook, which the fixture removes after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data_storage/storage_node/file_replace.h"
#include "data_storage/storage_node/name_buffer.h"
#include "data_storage/storage_node/stream_text.h"
#include "data_storage/storage_node/tests/memory_io.h"
#include "zun/rtl/wide_utf8.h"
#include "platform/thread/thread_id.h"

namespace zun::data_storage {
namespace {

TEST(NameBufferTest, BothConventions) {
  struct Case {
    ShortBuffer mode;
    bool buffer;
    std::uint32_t size;
    result_t result;
    std::uint32_t size_after;
    const char* copied;
  };
  // The name is "settings", 8 characters, so a report of 9 means the length with its NUL and 8
  // means a full copy.
  const Case cases[] = {
      {ShortBuffer::kRefuse, true, 0, results::kOk, 9, ""},
      {ShortBuffer::kRefuse, false, 5, results::kInvalidArgument, 5, ""},
      {ShortBuffer::kRefuse, true, 4, results::kBufferTooSmall, 9, ""},
      {ShortBuffer::kRefuse, true, 9, results::kOk, 8, "settings"},
      {ShortBuffer::kTruncate, false, 5, results::kOk, 9, ""},
      {ShortBuffer::kTruncate, true, 0, results::kOk, 9, ""},
      {ShortBuffer::kTruncate, true, 4, results::kOk, 3, "set"},
      {ShortBuffer::kTruncate, true, 20, results::kOk, 8, "settings"},
  };
  for (const Case& c : cases) {
    // Starts as an empty string, so the rows that must copy nothing can compare against "".
    char buffer[32] = "";
    std::uint32_t size = c.size;
    EXPECT_EQ(CopyName("settings", c.buffer ? buffer : nullptr, &size, c.mode), c.result);
    EXPECT_EQ(size, c.size_after);
    EXPECT_STREQ(buffer, c.copied);
  }
  EXPECT_EQ(CopyName("x", nullptr, nullptr, ShortBuffer::kRefuse), results::kInvalidArgument);
}

// U+1F600 is a surrogate pair in UTF-16 and must become one four-byte sequence. A lone surrogate
// has no valid UTF-8 form, yet it must come back unchanged from a round trip.
TEST(WideUtf8Test, PairsBecomeOneSequenceAndLoneSurrogatesSurvive) {
  string_t utf8;
  AppendUtf8(u"a\u20ac\U0001F600", utf8);
  EXPECT_EQ(utf8.view(), "a\xE2\x82\xAC\xF0\x9F\x98\x80");
  const char16_t lone[] = {0xD800, u'x', 0};
  string_t lone_utf8;
  AppendUtf8(lone, lone_utf8);
  wstring_t back;
  ASSERT_EQ(Utf8ToWide(lone_utf8.view(), back), results::kOk);
  EXPECT_EQ(back.view(), std::u16string_view(lone));
  EXPECT_EQ(Utf8ToWide("\xF4\x90\x80\x80", back), results::kInvalidArgument);  // above U+10FFFF
  // A lead byte without its continuation byte.
  EXPECT_EQ(Utf8ToWide("\xC3", back), results::kInvalidArgument);
  EXPECT_EQ(back.view(), std::u16string_view(lone)) << "unchanged on failure";
}

TEST(StreamTextTest, ReadsToTheEndAndWritesInPieces) {
  auto io = InterfacePtr<testing::MemoryIO>::Adopt(new testing::MemoryIO("0123456789"));
  // The ten bytes arrive as 3, 3, 3 and 1, and a fifth read of 0 bytes ends the loop.
  io->read_chunk = 3;
  // The existing character must stay in front, which shows that reading appends.
  string_t text(">");
  ASSERT_EQ(ReadStreamToEnd(io.get(), text), results::kOk);
  EXPECT_EQ(text.view(), ">0123456789");
  io->fail_read = true;
  EXPECT_EQ(ReadStreamToEnd(io.get(), text), results::kAccessDenied);

  auto out = InterfacePtr<testing::MemoryIO>::Adopt(new testing::MemoryIO());
  // Seven bytes in pieces of 3 make writes of 3, 3 and 1.
  ASSERT_EQ(WriteStreamFully(out.get(), "abcdefg", 3), results::kOk);
  EXPECT_EQ(out->data(), "abcdefg");
  EXPECT_EQ(out->writes, 3);
  // The stream now takes 1 of the 2 bytes and still reports success, so only the comparison of
  // counts can catch the short write.
  out->write_limit = 1;
  EXPECT_EQ(WriteStreamFully(out.get(), "xy", 3), results::kOutOfMemory);
}

class FileReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("file_replace_test_" + std::to_string(platform::GetCurrentProcessId()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The hook is process-wide, so one left set would make later tests fail too.
    testing::SetReplaceFault(nullptr);
    std::filesystem::remove_all(dir_);
  }
  // Widens byte by byte, which is correct only for ASCII paths.
  static std::u16string Wide(const std::filesystem::path& p) {
    const std::string s = p.string();
    return std::u16string(s.begin(), s.end());
  }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
};

TEST_F(FileReplaceTest, ReplacesKeepingThePermissions) {
  const auto path = dir_ / "f.txt";
  std::ofstream(path) << "old";
  // Set explicitly so that the check after the replacement compares against known bits rather than
  // the defaults for new files.
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_EQ(ReplaceFileContent(Wide(path), "new content"), results::kOk);
  EXPECT_EQ(Read(path), "new content");
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  string_t text;
  ASSERT_EQ(ReadFileContent(Wide(path), text), results::kOk);
  EXPECT_EQ(text.view(), "new content");
  // A missing file and a missing directory must give different codes.
  EXPECT_EQ(ReadFileContent(Wide(dir_ / "none"), text), results::kFileNotFound);
  EXPECT_EQ(ReplaceFileContent(Wide(dir_ / "missing" / "f"), "x"), results::kPathNotFound);
}

TEST_F(FileReplaceTest, EveryFailingStepLeavesTheOldFileAndNoTemporary) {
  const auto path = dir_ / "f.txt";
  std::ofstream(path) << "old";
  using testing::ReplaceStep;
  for (const ReplaceStep step :
       {ReplaceStep::kCreate, ReplaceStep::kWrite, ReplaceStep::kFlush, ReplaceStep::kRename}) {
    // Static because the lambda has to convert to a plain function pointer and so cannot capture
    // the loop variable.
    static ReplaceStep failing;
    failing = step;
    testing::SetReplaceFault(
        +[](ReplaceStep s) { return s == failing ? results::kOutOfSpace : results::kOk; });
    // For kWrite, half of "new" is 3 / 2 = 1 byte, so a partly written temporary file really
    // exists before it is removed.
    EXPECT_EQ(ReplaceFileContent(Wide(path), "new"), results::kOutOfSpace);
    EXPECT_EQ(Read(path), "old");
    // The single entry left is f.txt itself; a leftover temporary file would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
  }
}

}  // namespace
}  // namespace zun::data_storage
