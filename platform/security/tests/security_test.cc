/*
 * Checks that a directory ends up owned by the caller with mode 0700, and that links, files,
 * missing paths and other users' directories are refused with the right error. The fixture gives
 * each test a fresh temporary directory. The ownership test also forks, because giving up root
 * cannot be undone in the test process itself.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/security/private_directory.h"

namespace zun::platform {
namespace {

class PrivateDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "zun_security_XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  std::string root_;
};

TEST_F(PrivateDirectoryTest, TheDirectoryBecomesTheUsersAlone) {
  const std::string dir = Path("shared");
  ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
  // The mode given to mkdir is cut by the umask, 0777 to 0755 with 022, so the open mode is set
  // again here.
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  ASSERT_TRUE(GiveDirectoryToCurrentUser(dir.c_str()));
  struct stat info{};
  ASSERT_EQ(::stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(info.st_gid, ::getegid());
}

TEST_F(PrivateDirectoryTest, WhatIsNoPlainDirectoryIsRefused) {
  std::ofstream(Path("file")) << "x";
  ASSERT_EQ(::mkdir(Path("target").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(Path("target").c_str(), Path("link").c_str()), 0);
  const struct {
    std::string path;
    std::uint32_t error;
  } cases[] = {
      {Path("missing"), kErrorFileNotFound},
      {Path("missing/deeper"), kErrorPathNotFound},
      {Path("file"), kErrorPathNotFound},
      {Path("link"), kErrorCantResolveFilename},
  };
  for (const auto& c : cases) {
    // Cleared so that an error left by the case before cannot pass for this one.
    SetLastError(0);
    EXPECT_FALSE(GiveDirectoryToCurrentUser(c.path.c_str())) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  // The link's target is left as it was.
  struct stat info{};
  ASSERT_EQ(::stat(Path("target").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_FALSE(GiveDirectoryToCurrentUser(nullptr));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

// Run as another user than the directory's owner: as root the test drops to
// "nobody" in a child process; any other user tries the root directory.
TEST_F(PrivateDirectoryTest, AnotherUsersDirectoryIsDenied) {
  std::string dir = "/";
  if (::geteuid() == 0) {
    dir = Path("roots");
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    // mkdtemp creates the directory with mode 0700; without this the child would fail on the way
    // to `roots` and not because of its owner.
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, as without root the process may no longer change it. Exit codes tell
    // the outcomes apart: 10 dropping root failed, 11 the call succeeded, 12 it failed with
    // another error.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    // _exit ends the child here, so it does not go on to the fixture's teardown, which would
    // delete the directory under the parent.
    if (GiveDirectoryToCurrentUser(dir.c_str())) ::_exit(11);
    ::_exit(GetLastError() == kErrorAccessDenied ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat info{};
  ASSERT_EQ(::stat(dir.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & 07777, 0700u);
}

}  // namespace
}  // namespace zun::platform
