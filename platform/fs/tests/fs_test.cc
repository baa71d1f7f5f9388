/*
 * Exercises attributes, directory creation, deletion, searching and name matching, the first four
 * against a real temporary directory. The fixture makes a new directory for each test and removes
 * it afterwards, and its helpers take names relative to it. Where a test sets the last error to 0
 * before a call, a number left by an earlier call cannot pass for the expected one. The pattern
 * test needs no files and runs outside the fixture.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/fs/file_attributes.h"
#include "platform/fs/file_find.h"
#include "platform/fs/file_operations.h"
#include "platform/time/file_time.h"

namespace zun::platform {
namespace {

class FsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "zun_fs_XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, which then
    // holds the real name.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  void WriteFile(const std::string& relative, const std::string& contents) const {
    // The stream is a temporary, closed at the end of this statement, so the contents are in the
    // file before the caller goes on.
    std::ofstream(Path(relative), std::ios::binary) << contents;
  }

  // Returns the matching names sorted, since readdir promises no order. A search that fails to
  // open gives an empty list, just like one without matches, so tests of errors call
  // FileFind::First directly.
  std::vector<std::string> Find(const std::string& pattern) const {
    std::vector<std::string> names;
    FindData data;
    auto find = FileFind::First(Path(pattern).c_str(), &data);
    if (!find) return names;
    do {
      names.push_back(data.name);
    } while (find->Next(&data));
    // The loop must have stopped at the regular end of the directory, not at a failed read.
    EXPECT_EQ(GetLastError(), kErrorNoMoreFiles);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string root_;
};

TEST_F(FsTest, AttributesTellFilesDirectoriesAndLinkedDirectories) {
  WriteFile("file", "abc");
  ASSERT_TRUE(CreateDirectory(Path("dir").c_str()));
  ASSERT_EQ(::symlink(Path("dir").c_str(), Path("dir_link").c_str()), 0);
  ASSERT_EQ(::symlink(Path("file").c_str(), Path("file_link").c_str()), 0);
  // symlink does not check its target, so a link to a name that was never made can be created.
  ASSERT_EQ(::symlink(Path("gone").c_str(), Path("dangling").c_str()), 0);

  const std::uint32_t file = GetFileAttributes(Path("file").c_str());
  const std::uint32_t dir = GetFileAttributes(Path("dir").c_str());
  const std::uint32_t dir_link = GetFileAttributes(Path("dir_link").c_str());
  EXPECT_EQ(file, kFileAttributeNormal);
  EXPECT_EQ(dir, kFileAttributeDirectory);
  EXPECT_EQ(dir_link, kFileAttributeDirectory | kFileAttributeReparsePoint);
  // A link to a file carries neither the normal nor the read-only bit, because the link is
  // classified before any permission bits are looked at.
  EXPECT_EQ(GetFileAttributes(Path("file_link").c_str()), kFileAttributeReparsePoint);
  EXPECT_EQ(GetFileAttributes(Path("dangling").c_str()), kFileAttributeReparsePoint);

  EXPECT_TRUE(IsPlainDirectory(dir));
  EXPECT_FALSE(IsPlainDirectory(dir_link));
  EXPECT_TRUE(IsDirectoryReparsePoint(dir_link));
  EXPECT_FALSE(IsDirectoryReparsePoint(dir));
  EXPECT_FALSE(IsPlainDirectory(file));
  // The invalid value has the directory bit set, like every other bit, yet must not count as a
  // directory.
  EXPECT_FALSE(IsPlainDirectory(kInvalidFileAttributes));
}

TEST_F(FsTest, MissingPathsTellAMissingFileFromAMissingDirectory) {
  WriteFile("file", "x");
  const struct {
    std::string relative;
    std::uint32_t error;
  } kCases[] = {
      {"missing", kErrorFileNotFound},
      {"missing_dir/missing", kErrorPathNotFound},
      {"file/below_a_file", kErrorPathNotFound},
  };
  // The cases reach their numbers by different ways. "missing" gives ENOENT with an existing
  // parent, "missing_dir/missing" gives ENOENT without one, and "file/below_a_file" gives ENOTDIR,
  // which skips the parent check and is mapped from errno.
  for (const auto& c : kCases) {
    SetLastError(0);
    EXPECT_EQ(GetFileAttributes(Path(c.relative).c_str()), kInvalidFileAttributes) << c.relative;
    EXPECT_EQ(GetLastError(), c.error) << c.relative;
  }
  SetLastError(0);
  EXPECT_EQ(GetFileAttributes(nullptr), kInvalidFileAttributes);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST_F(FsTest, AttributeDataHoldsSizeAndTimes) {
  WriteFile("file", "hello");
  // Clearing every write bit is what turns the expected attribute from normal into read-only.
  ASSERT_EQ(::chmod(Path("file").c_str(), 0444), 0);
  // Known access and write times, well apart, to see which is which.
  const timespec times[2] = {{1000000000, 500}, {1200000000, 0}};
  // utimensat takes the access time first and the write time second. The 500 ns are five units of
  // a file time, so the check below also covers the part under a second.
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("file").c_str(), times, 0), 0);

  FileAttributeData data;
  ASSERT_TRUE(GetFileAttributesEx(Path("file").c_str(), &data));
  EXPECT_EQ(data.attributes, kFileAttributeReadonly);
  EXPECT_EQ(data.size, 5u);
  EXPECT_EQ(data.times.last_access, FileTimeFromUnixTime(1000000000, 500));
  EXPECT_EQ(data.times.last_write, FileTimeFromUnixTime(1200000000, 0));
  // utimensat cannot set the creation time, so only a lower bound can be checked.
  EXPECT_GE(data.times.creation, kFileTimeOfUnixEpoch);

  FileTimes followed;
  // The link has just been made and its own write time is the present; finding the file's older
  // time shows that the link was followed.
  ASSERT_EQ(::symlink(Path("file").c_str(), Path("link").c_str()), 0);
  ASSERT_TRUE(GetFileTimes(Path("link").c_str(), &followed));
  EXPECT_EQ(followed.last_write, data.times.last_write);

  FileAttributeData untouched;
  // An arbitrary marker: it must survive the failed call, which shows that nothing was written to
  // the struct.
  untouched.size = 77;
  EXPECT_FALSE(GetFileAttributesEx(Path("nothing").c_str(), &untouched));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_EQ(untouched.size, 77u);
  EXPECT_FALSE(GetFileTimes(Path("nothing/deeper").c_str(), &followed));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
}

TEST_F(FsTest, CreateDirectoryCreatesOneLevel) {
  EXPECT_TRUE(CreateDirectory(Path("a").c_str()));
  EXPECT_TRUE(IsPlainDirectory(GetFileAttributes(Path("a").c_str())));

  const struct {
    std::string relative;
    std::uint32_t error;
  } kFailures[] = {
      {"a", kErrorAlreadyExists},
      {"x/y", kErrorPathNotFound},
  };
  // Made before the loop but used after it: an ordinary file occupies a name just as a directory
  // does.
  WriteFile("f", "");
  for (const auto& c : kFailures) {
    SetLastError(0);
    EXPECT_FALSE(CreateDirectory(Path(c.relative).c_str())) << c.relative;
    EXPECT_EQ(GetLastError(), c.error) << c.relative;
  }
  EXPECT_FALSE(CreateDirectory(Path("f").c_str()));
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
}

TEST_F(FsTest, DeleteFileRemovesFilesAndLinksButNotDirectories) {
  WriteFile("file", "x");
  ASSERT_TRUE(CreateDirectory(Path("dir").c_str()));
  // The link leads to a directory on purpose: deleting it must succeed and leave the directory
  // standing, whereas deleting the directory itself is refused.
  ASSERT_EQ(::symlink(Path("dir").c_str(), Path("link").c_str()), 0);

  EXPECT_TRUE(DeleteFile(Path("file").c_str()));
  EXPECT_EQ(GetFileAttributes(Path("file").c_str()), kInvalidFileAttributes);
  EXPECT_TRUE(DeleteFile(Path("link").c_str()));
  EXPECT_TRUE(IsPlainDirectory(GetFileAttributes(Path("dir").c_str())));

  SetLastError(0);
  EXPECT_FALSE(DeleteFile(Path("dir").c_str()));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  // The file was already deleted above, so a second deletion reports it as missing, its parent
  // still being there.
  EXPECT_FALSE(DeleteFile(Path("file").c_str()));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

TEST_F(FsTest, FindListsMatchingEntriesWithoutDots) {
  WriteFile("a.txt", "1");
  WriteFile("b.txt", "22");
  WriteFile("c.log", "");
  WriteFile("README", "");
  ASSERT_TRUE(CreateDirectory(Path("sub.txt").c_str()));

  // Directories are matched by name like files, hence "sub.txt" in the list.
  EXPECT_EQ(Find("*.txt"), (std::vector<std::string>{"a.txt", "b.txt", "sub.txt"}));
  // '?' takes exactly one character, so "sub.txt" fails at its second letter, and "README" has no
  // dot to match.
  EXPECT_EQ(Find("?.*"), (std::vector<std::string>{"a.txt", "b.txt", "c.log"}));
  // "README" has no dot and is still listed; it sorts first because upper-case letters have lower
  // byte values.
  EXPECT_EQ(Find("*.*"),
            (std::vector<std::string>{"README", "a.txt", "b.txt", "c.log", "sub.txt"}));
  EXPECT_EQ(Find("README"), (std::vector<std::string>{"README"}));

  FindData data;
  auto find = FileFind::First(Path("b*").c_str(), &data);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(data.name, "b.txt");
  EXPECT_EQ(data.size, 2u);
  EXPECT_EQ(data.attributes, kFileAttributeNormal);
  // The first search is still open here; each FileFind has its own stream, so the two do not
  // disturb each other, though both fill the same `data`.
  auto dir = FileFind::First(Path("sub*").c_str(), &data);
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(data.attributes, kFileAttributeDirectory);
}

TEST_F(FsTest, FindFailuresAnswerTheirErrors) {
  WriteFile("file", "");
  const struct {
    std::string pattern;
    std::uint32_t error;
  } kCases[] = {
      {"*.none", kErrorFileNotFound},
      {"", kErrorFileNotFound},  // the pattern ends in a separator
      {"missing/*", kErrorPathNotFound},
      {"file/*", kErrorPathNotFound},
  };
  for (const auto& c : kCases) {
    FindData data;
    SetLastError(0);
    EXPECT_EQ(FileFind::First(Path(c.pattern).c_str(), &data), nullptr) << c.pattern;
    EXPECT_EQ(GetLastError(), c.error) << c.pattern;
  }
  FindData data;
  EXPECT_EQ(FileFind::First(nullptr, &data), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST(MatchesNamePattern, WildcardsAndLiterals) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } kCases[] = {
      {"*", "anything", true},       {"*", "", true},        {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},    {"?", "", false},       {"??", "ab", true},
      {"*.txt", "a.txt.bak", false}, {"*.*", "noext", true}, {"[ab]", "a", false},
      {"[ab]", "[ab]", true},        {"A*", "abc", false},   {"*a", "aaa", true},
  };
  // In "a*b*c" against "aXXbYYc" the first '*' grows over "XX" and the second over "YY"; without
  // the final 'c' the name runs out while the pattern still wants it. Brackets are ordinary
  // characters, so "[ab]" matches only itself.
  for (const auto& c : kCases) {
    EXPECT_EQ(MatchesNamePattern(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

}  // namespace
}  // namespace zun::platform
