/*
 * Runs ReplaceFileByRename on real files: a replacement, a move to a free name, and failures with
 * the numbers they leave. The fixture gives each test its own temporary directory and deletes the
 * tree afterwards; its helpers take names relative to that directory.
 */
#include "platform/file/file_replace.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {
namespace {

class FileReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "zun_replace_XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the string's writable buffer.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  void Write(const std::string& relative, const std::string& contents) const {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller goes on.
    std::ofstream(Path(relative), std::ios::binary) << contents;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string root_;
};

TEST_F(FileReplaceTest, ReplacesTheTargetAndPassesItsPermissionsOn) {
  Write("target", "old");
  Write("new", "new");
  ASSERT_EQ(::chmod(Path("target").c_str(), 0600), 0);
  // The two modes differ, so the 0600 found at the end can only have come from the replaced file.
  ASSERT_EQ(::chmod(Path("new").c_str(), 0644), 0);
  ASSERT_TRUE(ReplaceFileByRename(Path("new").c_str(), Path("target").c_str()));
  EXPECT_EQ(Read("target"), "new");
  EXPECT_FALSE(std::filesystem::exists(Path("new")));
  struct stat st;
  ASSERT_EQ(::stat(Path("target").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileReplaceTest, MovesToANameThatIsFree) {
  Write("new", "x");
  ASSERT_TRUE(ReplaceFileByRename(Path("new").c_str(), Path("fresh").c_str()));
  EXPECT_EQ(Read("fresh"), "x");
}

TEST_F(FileReplaceTest, Failures) {
  Write("new", "x");
  std::filesystem::create_directory(Path("dir"));
  SetLastError(0);
  EXPECT_FALSE(ReplaceFileByRename(Path("absent").c_str(), Path("t").c_str()));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  // The source exists here, so the ENOENT of the rename is blamed on `to`, whose directory is
  // missing: 3, not 2.
  EXPECT_FALSE(ReplaceFileByRename(Path("new").c_str(), Path("no/t").c_str()));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  EXPECT_FALSE(ReplaceFileByRename(Path("new").c_str(), Path("dir").c_str()));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_FALSE(ReplaceFileByRename(nullptr, Path("t").c_str()));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  // None of the refused calls may consume or alter the source.
  EXPECT_EQ(Read("new"), "x");
}

}  // namespace
}  // namespace zun::platform
