/*
 * Runs the path helpers of zun::system, and the name conversions beneath them, against real files,
 * directories and symbolic links. The fixture lays out a small tree before each test, and paths
 * inside it are built with Path for std::filesystem and Wide for the helpers. Most tests pair the
 * helper's answer with a look at the disk, to show what was made and what was left alone.
 * Permission checks depend on the user running them, so they move to another user or are left out
 * where permission bits do not hold that user back.
 */
#include "zun/rtl/fs/fs_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/time/file_time.h"
#include "zun/rtl/fs/tests/fs_test_support.h"
#include "zun/rtl/platform_path.h"

namespace zun::system {
namespace {

namespace fs = std::filesystem;

class FsHelpersTest : public testing::TempDirTest {
 protected:
  // "gone" is never created, so "dangling" is a link that leads nowhere and "gone" stands for a
  // missing path throughout. The 5 bytes of "file" are checked again as a size.
  void SetUp() override {
    TempDirTest::SetUp();
    WriteFile("file", "hello");
    fs::create_directory(Path("dir"));
    fs::create_directory_symlink(Path("dir"), Path("dir_link"));
    fs::create_symlink(Path("file"), Path("file_link"));
    fs::create_symlink(Path("gone"), Path("dangling"));
  }

  // Collects the names that match `pattern` and stores the answer in `result`, so that a test can
  // check both. A failed walk gives whatever names were visited before the failure.
  std::vector<std::u16string> Enumerate(std::u16string_view pattern, result_t* result) {
    std::vector<std::u16string> names;
    *result = EnumerateFiles(pattern, [&](const FoundFile& found) {
      // Copied out, because EnumerateFiles refills the same FoundFile for the next entry.
      names.emplace_back(found.name.view());
      return true;
    });
    // The file system promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The attributes are those of a link itself, so "dangling" counts as something that exists and is
// no directory. For "file/sub/deeper" the walk goes up past two levels it cannot find, meets
// "file" and stops with kInvalidPathName before creating anything.
TEST_F(FsHelpersTest, CreateDirectoryTreeOnWhatExists) {
  struct Case {
    const char* path;
    result_t expected;
  } cases[] = {
      {"dir", results::kOk},
      {"dir_link", results::kOk},  // a link to a directory is one
      {"file", results::kInvalidPathName},
      {"file_link", results::kInvalidPathName},
      {"dangling", results::kInvalidPathName},
      {"file/sub/deeper", results::kInvalidPathName},  // a file on the way
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateDirectoryTree(Wide(c.path)), c.expected) << c.path;
  }
  EXPECT_TRUE(fs::is_regular_file(Path("file")));
  // The dangling link's target must not have been made through the link.
  EXPECT_FALSE(fs::exists(Path("gone")));
}

TEST_F(FsHelpersTest, CreateDirectoryTreeMakesEveryMissingLevel) {
  // Two levels are missing: the walk notes "new/two" and then "new", and creates them in the
  // reverse order, parent first.
  EXPECT_EQ(CreateDirectoryTree(Wide("new/two")), results::kOk);
  EXPECT_TRUE(fs::is_directory(Path("new/two")));

  // The walk up stops at the link, which counts as an existing directory, so the new levels appear
  // inside "dir".
  EXPECT_EQ(CreateDirectoryTree(Wide("dir_link/a/b/c")), results::kOk);
  EXPECT_TRUE(fs::is_directory(Path("dir/a/b/c")));

  // A trailing separator names the same directory.
  EXPECT_EQ(CreateDirectoryTree(Wide("trail/") + u"/"), results::kOk);
  EXPECT_TRUE(fs::is_directory(Path("trail")));
}

// Backslashes separate levels, as they do when the parent is taken.
TEST_F(FsHelpersTest, CreateDirectoryTreeTakesBackslashesAsSeparators) {
  EXPECT_EQ(CreateDirectoryTree(Wide("win") + u"\\a\\b"), results::kOk);
  EXPECT_TRUE(fs::is_directory(Path("win/a/b")));
  // On this file system a backslash could be part of a name, so this rules out a single entry
  // called "win\a".
  EXPECT_FALSE(fs::exists(Path("win\\a")));
  EXPECT_TRUE(IsPlainDirectory(Wide("win") + u"\\a"));
}

// A colon is part of a name: no stray "x:" directory on the way.
TEST_F(FsHelpersTest, CreateDirectoryTreeTakesColonsAsText) {
  // Only the slash separates levels here, so the directories are "x:y" and, inside it, "z".
  EXPECT_EQ(CreateDirectoryTree(Wide("x:y/z")), results::kOk);
  EXPECT_TRUE(fs::is_directory(Path("x:y/z")));
  EXPECT_FALSE(fs::exists(Path("x:")));
}

TEST_F(FsHelpersTest, CreateDirectoryTreeOnARelativePath) {
  // The current directory belongs to the whole process, so it is put back before the result is
  // checked. The check in between is an EXPECT, which does not leave the test early and skip that
  // step.
  const fs::path previous = fs::current_path();
  fs::current_path(root_);
  // The walk ends when "rel" has no parent left, and "rel" is then made in the current directory.
  EXPECT_EQ(CreateDirectoryTree(u"rel/one"), results::kOk);
  fs::current_path(previous);
  EXPECT_TRUE(fs::is_directory(Path("rel/one")));
}

TEST_F(FsHelpersTest, CreateDirectoryTreeAnswersOtherFailures) {
  // An empty path reaches the platform as null and is refused there; that is not a not-found
  // error, so the walk returns it at once.
  EXPECT_EQ(CreateDirectoryTree(u""), results::kInvalidArgument);
  std::u16string broken = Wide("bad");
  // A low surrogate with no high one before it has no UTF-8 form, so the conversion fails before
  // the file system is asked.
  broken += char16_t{0xDC00};
  EXPECT_EQ(CreateDirectoryTree(broken), results::kInvalidPathName);
}

// Run as a user whom permissions hold back: as root, in a child switched to
// user 65534, the answer coming back through its exit status.
TEST_F(FsHelpersTest, CreateDirectoryTreeAnswersAccessDenied) {
  const fs::path home = Path("home");
  fs::create_directory(home);
  // Where the check runs, the user that runs it owns everything.
  const auto check = [this] {
    fs::create_directory(Path("home/locked"));
    // Readable and searchable but not writable: "a" can be looked up and found missing, so the
    // refusal comes from creating it.
    fs::permissions(Path("home/locked"), fs::perms::owner_read | fs::perms::owner_exec);
    // Failures come back as numbers instead of test assertions, since the check may run in a child
    // process whose recorded assertions would not reach this one.
    if (CreateDirectoryTree(Wide("home/locked/a/b")) != results::kAccessDenied) return 1;
    if (fs::exists(Path("home/locked/a"))) return 2;
    // Not even examinable: the attributes' own failure is the answer.
    fs::create_directory(Path("home/closed"));
    // Without the search bit, looking up "a" already fails, and the walk must report that instead
    // of taking "a" for missing.
    fs::permissions(Path("home/closed"), fs::perms::owner_read | fs::perms::owner_write);
    if (CreateDirectoryTree(Wide("home/closed/a")) != results::kAccessDenied) return 3;
    return 0;
  };
  if (::geteuid() != 0) {
    ASSERT_TRUE(PermissionsApply());
    EXPECT_EQ(check(), 0);
    return;
  }
  // The child runs as user 65534 and has to create directories in "home", so that user must own
  // it.
  ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
  const int status = RunAsNobody(check);
  if (status == kNoSwitch) GTEST_SKIP() << "cannot switch to user 65534 here";
  EXPECT_EQ(status, 0) << "1: locked/a/b, 2: locked/a was made, 3: closed/a";
}

TEST_F(FsHelpersTest, CreateDirectoryTreeGivesTheNewLevelsItsMode) {
  // Set to a mode other than 0700, so that a change to the existing directory would show.
  fs::permissions(Path("dir"), fs::perms::all);
  // 0700 has owner bits only, so a usual umask such as 022 takes nothing away and the modes can be
  // compared exactly.
  ASSERT_EQ(CreateDirectoryTree(Wide("dir/a/b"), 0700), results::kOk);
  for (const char* level : {"dir/a", "dir/a/b"})
    EXPECT_EQ(fs::status(Path(level)).permissions(), fs::perms::owner_all) << level;
  // What existed keeps its bits.
  EXPECT_EQ(fs::status(Path("dir")).permissions(), fs::perms::all);
}

// Both not-found errors become kFalse, whether the last component or a directory on the way is
// missing. Other errors come through unchanged, so the answer is not a plain yes or no.
TEST_F(FsHelpersTest, FileExists) {
  struct Case {
    std::u16string path;
    result_t expected;
  } cases[] = {
      {Wide("file"), results::kOk},
      {Wide("dir"), results::kOk},
      {Wide("dangling"), results::kOk},  // the link itself is there
      {Wide("gone"), results::kFalse},
      {Wide("gone/deeper"), results::kFalse},
      {Wide("file/under"), results::kFalse},  // a file where a directory would be
      {u"", results::kInvalidArgument},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(c.path), c.expected) << fs::path(c.path);
  if (PermissionsApply()) {
    fs::create_directory(Path("closed"));
    WriteFile("closed/inside", "x");
    // Without the search bit nobody can tell whether "inside" exists, so the answer must be the
    // error and not kFalse.
    fs::permissions(Path("closed"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FileExists(Wide("closed/inside")), results::kAccessDenied);
    // Gives the bits back so that the entry inside can be reached, and removed, again.
    fs::permissions(Path("closed"), fs::perms::owner_all);
  }
}

// The two tests exclude each other: a directory is plain, a link to one is a reparse point. A
// missing path, a dangling link and an empty path answer false to both, as the error itself is
// dropped.
TEST_F(FsHelpersTest, DirectoryTests) {
  struct Case {
    std::u16string path;
    bool plain;
    bool reparse;
  } cases[] = {
      {Wide("dir"), true, false},   {Wide("dir_link"), false, true},  {Wide("file"), false, false},
      {Wide("gone"), false, false}, {Wide("dangling"), false, false}, {u"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainDirectory(c.path), c.plain) << fs::path(c.path);
    EXPECT_EQ(IsDirectoryReparsePoint(c.path), c.reparse) << fs::path(c.path);
  }
}

TEST_F(FsHelpersTest, AttributeDataDescribesThePathItself) {
  platform::FileAttributeData data;
  ASSERT_EQ(GetFileAttributeData(Wide("file"), &data), results::kOk);
  EXPECT_EQ(data.attributes, platform::kFileAttributeNormal);
  EXPECT_EQ(data.size, 5u);
  ASSERT_EQ(GetFileAttributeData(Wide("file_link"), &data), results::kOk);
  // An exact comparison: the link reports only its own kind and nothing of the file it leads to.
  EXPECT_EQ(data.attributes, platform::kFileAttributeReparsePoint);
  ASSERT_EQ(GetFileAttributeData(Wide("dir"), &data), results::kOk);
  EXPECT_EQ(data.attributes, platform::kFileAttributeDirectory);

  EXPECT_EQ(GetFileAttributeData(Wide("gone"), &data), results::kFileNotFound);
  EXPECT_EQ(GetFileAttributeData(Wide("gone/deeper"), &data), results::kPathNotFound);
  // The path is good, so the error can only come from the null output.
  EXPECT_EQ(GetFileAttributeData(Wide("file"), nullptr), results::kInvalidArgument);
}

TEST_F(FsHelpersTest, FileTimesFollowLinks) {
  const std::uint64_t before = platform::GetSystemTimeAsFileTime();
  WriteFile("fresh", "x");
  const std::uint64_t after = platform::GetSystemTimeAsFileTime();
  // File systems stamp with a coarse clock that may lag a little.
  constexpr std::uint64_t kSlack = 10'000'000;  // one second

  platform::FileTimes times;
  ASSERT_EQ(GetFileTimes(Wide("fresh"), &times), results::kOk);
  // The slack applies to the lower bound alone, because a lagging clock can only stamp too early.
  EXPECT_GE(times.last_write + kSlack, before);
  EXPECT_LE(times.last_write, after);

  // Moves the target two days back while the link keeps its recent time. Equal times below
  // therefore prove that the link was followed.
  fs::last_write_time(Path("file"), fs::last_write_time(Path("file")) - std::chrono::hours(48));
  platform::FileTimes through_link;
  ASSERT_EQ(GetFileTimes(Wide("file_link"), &through_link), results::kOk);
  ASSERT_EQ(GetFileTimes(Wide("file"), &times), results::kOk);
  EXPECT_EQ(through_link.last_write, times.last_write);
  // `kSlack` is one second in units of 100 nanoseconds, so the product is one day. A file set back
  // by 48 hours stays below `before` even with that day added.
  EXPECT_LT(times.last_write + 24 * 3600 * kSlack, before);

  // Following the link ends at a missing file, whereas FileExists, which looks at the link itself,
  // answers kOk for the same path.
  EXPECT_EQ(GetFileTimes(Wide("dangling"), &times), results::kFileNotFound);
  EXPECT_EQ(GetFileTimes(Wide("gone/x"), &times), results::kPathNotFound);
}

TEST_F(FsHelpersTest, EnumerateFilesVisitsTheMatches) {
  fs::create_directory(Path("list"));
  WriteFile("list/a.txt", "1");
  WriteFile("list/b.txt", "22");
  WriteFile("list/c.log", "333");
  // A directory whose name matches the pattern is visited like any file.
  fs::create_directory(Path("list/sub.txt"));

  result_t r;
  EXPECT_EQ(Enumerate(Wide("list/*.txt"), &r),
            (std::vector<std::u16string>{u"a.txt", u"b.txt", u"sub.txt"}));
  EXPECT_EQ(r, results::kOk);
  EXPECT_EQ(Enumerate(Wide("list") + u"\\*.log", &r), std::vector<std::u16string>{u"c.log"});
  EXPECT_EQ(r, results::kOk);

  std::uint64_t size = 0;
  std::uint32_t attributes = 0;
  EXPECT_EQ(EnumerateFiles(Wide("list/b.*"),
                           [&](const FoundFile& found) {
                             size = found.size;
                             attributes = found.attributes;
                             return true;
                           }),
            results::kOk);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(attributes, platform::kFileAttributeNormal);

  int visits = 0;
  // The visitor answers true on the first call (1 < 2) and false on the second (2 < 2), so the
  // walk stops there although more entries match. Stopping early still counts as success.
  EXPECT_EQ(EnumerateFiles(Wide("list/*"), [&](const FoundFile&) { return ++visits < 2; }),
            results::kOk);
  EXPECT_EQ(visits, 2);
}

TEST_F(FsHelpersTest, EnumerateFilesAnswersTheFailures) {
  result_t r;
  // The directory exists but nothing in it matches, which is kFileNotFound; below, the directory
  // itself is missing, which is kPathNotFound.
  EXPECT_TRUE(Enumerate(Wide("dir/*.none"), &r).empty());
  EXPECT_EQ(r, results::kFileNotFound);
  EXPECT_TRUE(Enumerate(Wide("gone/*"), &r).empty());
  EXPECT_EQ(r, results::kPathNotFound);
  EXPECT_TRUE(Enumerate(u"", &r).empty());
  EXPECT_EQ(r, results::kInvalidArgument);
  // The null pointer becomes an empty std::function, which is refused before the pattern is looked
  // at.
  EXPECT_EQ(EnumerateFiles(Wide("dir/*"), nullptr), results::kInvalidArgument);
}

TEST_F(FsHelpersTest, EnumerateFilesWidensNames) {
  fs::create_directory(Path("names"));
  std::ofstream(Path("names") / fs::path(u8"\u00e9t\u00e9 \u4e2d \U0001F600")) << "x";
  // Not UTF-8: each stray byte becomes a lone surrogate, never another name.
  std::ofstream(Path("names") / "bad\xff\xc0\xaf") << "x";

  result_t r;
  const std::vector<std::u16string> names = Enumerate(Wide("names/*"), &r);
  EXPECT_EQ(r, results::kOk);
  ASSERT_EQ(names.size(), 2u);
  // Each stray byte is added to 0xDC00, so 0xFF becomes 0xDCFF. This name sorts first because 'b'
  // (0x62) is below U+00E9.
  EXPECT_EQ(names[0], (std::u16string{u'b', u'a', u'd', 0xDCFF, 0xDCC0, 0xDCAF}));
  EXPECT_EQ(names[1], u"\u00e9t\u00e9 \u4e2d \U0001F600");

  std::string native;
  // The widening works one way for such names: a lone surrogate has no UTF-8 form, so the wide
  // name cannot be used to open the entry.
  EXPECT_EQ(ToPlatformPath(names[0], native), results::kInvalidPathName);
  EXPECT_TRUE(IsPlainDirectory(Wide("names")));
  platform::FileAttributeData data;
  // A name that was valid UTF-8 does go back unchanged and finds its file.
  EXPECT_EQ(GetFileAttributeData(Wide("names") + u"/" + names[1], &data), results::kOk);
}

TEST(NativeNameTest, StrayBytesBecomeLoneSurrogates) {
  // Valid sequences decode as usual; in a malformed one every byte becomes its own unit, 0xDC00
  // plus the byte. The overlong pair shows why: read leniently it would stand for a slash, which
  // no file name can contain. In the last case only the two bytes of the cut sequence are replaced
  // and the 'a' stays.
  struct Case {
    std::string_view bytes;
    std::u16string wide;
  } cases[] = {
      {"plain", u"plain"},
      {"\xc3\xa9", u"\u00e9"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {"\xc0\xaf", {0xDCC0, 0xDCAF}},                          // overlong
      {"\xed\xa0\x80", {0xDCED, 0xDCA0, 0xDC80}},              // an encoded surrogate
      {"\xf4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},  // past U+10FFFF
      {"a\xe4\xb8", {u'a', 0xDCE4, 0xDCB8}},                   // cut short
  };
  for (const Case& c : cases) {
    wstring_t out;
    ASSERT_EQ(FromPlatformName(c.bytes, out), results::kOk);
    EXPECT_EQ(std::u16string(out.view()), c.wide) << c.bytes;
  }
}

TEST(NativeNameTest, PathsTakeBackslashesAsSlashes) {
  std::string native;
  ASSERT_EQ(ToPlatformPath(u"a\\b/c\u00e9", native), results::kOk);
  EXPECT_EQ(native, "a/b/c\xc3\xa9");
  // The length is passed explicitly so that the zero is part of the path. As a C string the result
  // would end after "a" and name another file, so the conversion refuses it.
  EXPECT_EQ(ToPlatformPath(std::u16string_view(u"a\0b", 3), native), results::kInvalidPathName);
}

}  // namespace
}  // namespace zun::system
