/*
 * Drives the file calls against real files, a directory, a FIFO and a symbolic link, inside a
 * temporary directory made anew for each test. Failures are checked through the Win32 number they
 * leave as the thread's last error. Since successful calls leave that number alone, tests set it
 * to 0 before they provoke failures, so that a stale value does not pass for a fresh one.
 */
#include "platform/file/file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"

namespace zun::platform {
namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "zun_file_XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  void MakeFile(const std::string& relative, const std::string& contents) const {
    std::ofstream(Path(relative), std::ios::binary) << contents;
  }

  // Opens and answers the last error of a failed open (0 when it opened).
  std::uint32_t OpenError(const std::string& relative, std::uint32_t access, std::uint32_t share,
                          std::uint32_t disposition) {
    SetLastError(0);
    const FileDescriptor file = CreateFile(Path(relative).c_str(), access, share, disposition, 0);
    if (file == kInvalidFile) return GetLastError();
    // Closing drops the share lock too, so one probe cannot make the next open fail with 32.
    EXPECT_TRUE(CloseFile(file));
    return 0;
  }

  std::string root_;
};

TEST_F(FileTest, FailedOpensAnswerTheirWin32Numbers) {
  MakeFile("file", "x");
  ASSERT_EQ(::mkdir(Path("dir").c_str(), 0777), 0);
  // The rows reach their errors at different stages. Dispositions 0 and 6 lie just outside the
  // valid 1 to 5 and are refused before any open, as is truncation without write access. A
  // directory opened for reading does open and is then turned down by the fstat check, while
  // opening it for writing already fails in open with EISDIR; both answer 5.
  struct Case {
    const char* path;
    std::uint32_t access;
    std::uint32_t disposition;
    std::uint32_t error;
  } cases[] = {
      {"missing", kGenericRead, kOpenExisting, kErrorFileNotFound},
      {"no_dir/missing", kGenericRead, kOpenExisting, kErrorPathNotFound},
      {"file/below", kGenericRead, kOpenAlways, kErrorPathNotFound},
      {"file", kGenericRead | kGenericWrite, kCreateNew, kErrorFileExists},
      {"file", kGenericRead, kTruncateExisting, kErrorInvalidParameter},
      {"file", kGenericRead, 0, kErrorInvalidParameter},
      {"file", kGenericRead, 6, kErrorInvalidParameter},
      {"dir", kGenericRead, kOpenExisting, kErrorAccessDenied},
      {"dir", kGenericWrite, kOpenExisting, kErrorAccessDenied},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenError(c.path, c.access, kFileShareRead, c.disposition), c.error) << c.path;
  }
  SetLastError(0);
  EXPECT_EQ(CreateFile(nullptr, kGenericRead, 0, kOpenExisting, 0), kInvalidFile);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST_F(FileTest, HandlesAreCloseOnExec) {
  MakeFile("file", "x");
  const FileDescriptor file = CreateFile(Path("file").c_str(), kGenericRead, 0, kOpenExisting, 0);
  ASSERT_NE(file, kInvalidFile);
  const int fd = static_cast<int>(file);
  EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  // CreateFile opens with O_NONBLOCK and clears it afterwards; a flag left set would make later
  // reads of a pipe or terminal return early.
  EXPECT_FALSE(::fcntl(fd, F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(CloseFile(file));
  SetLastError(0);
  // Nothing may open a descriptor between the two closes: the freed number could be handed out
  // again, and this call would then close that file successfully.
  EXPECT_FALSE(CloseFile(file));
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

TEST_F(FileTest, ShareLocksConflictAsTheModesSay) {
  MakeFile("file", "x");
  // Share mode 0 takes the flock exclusive. Such a lock belongs to the open file description, not
  // to the process, so the further opens below conflict with it although they come from the same
  // process.
  const FileDescriptor exclusive =
      CreateFile(Path("file").c_str(), kGenericRead | kGenericWrite, 0, kOpenExisting, 0);
  ASSERT_NE(exclusive, kInvalidFile);
  // This open asks for a shared lock and is refused at once; the wait of up to 0.1 s applies only
  // to an open that made the file itself.
  EXPECT_EQ(OpenError("file", kGenericRead, kFileShareRead | kFileShareWrite, kOpenExisting),
            kErrorSharingViolation);
  // Delete sharing alone shares nothing that the lock can express.
  EXPECT_EQ(OpenError("file", kGenericRead, kFileShareDelete, kOpenExisting),
            kErrorSharingViolation);
  EXPECT_TRUE(CloseFile(exclusive));
  // Even an open that shares nothing succeeds now, which shows that the close released the lock
  // and that the refused opens left none behind.
  EXPECT_EQ(OpenError("file", kGenericRead, 0, kOpenExisting), 0u);
}

// The open of a FIFO with no writer must not wait for one.
TEST_F(FileTest, AFifoOpensWithoutAPeer) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  const FileDescriptor file =
      CreateFile(Path("fifo").c_str(), kGenericRead, kFileShareRead, kOpenExisting, 0);
  ASSERT_NE(file, kInvalidFile);
  char byte;
  // Starts at a value a one-byte read cannot produce, so the 0 below must have been stored by
  // ReadFile.
  std::uint32_t done = 9;
  EXPECT_TRUE(ReadFile(file, &byte, 1, &done));  // no writer: the end at once
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(CloseFile(file));
}

TEST_F(FileTest, PositionsAndSizes) {
  const FileDescriptor file =
      CreateFile(Path("file").c_str(), kGenericRead | kGenericWrite, kFileShareRead, kCreateNew,
                 kFileFlagSequentialScan | kFileFlagNoBuffering);
  ASSERT_NE(file, kInvalidFile);
  std::uint32_t done = 0;
  ASSERT_TRUE(WriteFile(file, "abcdef", 6, &done));
  EXPECT_EQ(done, 6u);
  std::uint64_t position = 0;
  SetLastError(0);
  // The position is 6 after the write, so -7 would land at -1; lseek refuses that with EINVAL,
  // which becomes 87, and the position stays where it was.
  EXPECT_FALSE(SetFilePointer(file, -7, kFileCurrent, &position));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  // 3 is the first number past kFileEnd and is refused before lseek is called.
  EXPECT_FALSE(SetFilePointer(file, 0, 3, &position));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  // Moving by 0 from the current position is the way to read it; 6 confirms that both refused
  // moves changed nothing.
  ASSERT_TRUE(SetFilePointer(file, 0, kFileCurrent, &position));
  EXPECT_EQ(position, 6u);

  ASSERT_TRUE(SetFilePointer(file, 2, kFileBegin, nullptr));
  // Cuts the file from 6 bytes to 2, the current position. Truncating does not move the position,
  // which is why it still reads 2 afterwards.
  ASSERT_TRUE(SetEndOfFile(file));
  std::uint64_t size = 0;
  ASSERT_TRUE(GetFileSize(file, &size));
  EXPECT_EQ(size, 2u);
  ASSERT_TRUE(SetFilePointer(file, 0, kFileCurrent, &position));
  EXPECT_EQ(position, 2u);
  EXPECT_TRUE(FlushFileBuffers(file));
  EXPECT_FALSE(GetFileSize(file, nullptr));
  EXPECT_TRUE(CloseFile(file));
}

TEST_F(FileTest, CallsOnAClosedHandleAnswerInvalidHandle) {
  char byte;
  std::uint32_t done;
  std::uint64_t value;
  SetLastError(0);
  // The handle is -1, so the read fails with EBADF. That errno becomes 5 for a descriptor that is
  // open but lacks the access, and stays 6 only because this one is not open.
  EXPECT_FALSE(ReadFile(kInvalidFile, &byte, 1, &done));
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_FALSE(WriteFile(kInvalidFile, &byte, 1, &done));
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_FALSE(GetFileSize(kInvalidFile, &value));
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  // Fails already when asking lseek for the position, before any truncation is tried.
  EXPECT_FALSE(SetEndOfFile(kInvalidFile));
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_FALSE(FlushFileBuffers(kInvalidFile));
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

TEST_F(FileTest, TemporaryFileIsPrivateAndNeverFollowsAPlantedLink) {
  MakeFile("target", "keep");
  // The link's name is exactly what the prefix "ioc" and the fixed suffix "PLANTD" add up to, so
  // the first name tried is taken.
  ASSERT_EQ(::symlink(Path("target").c_str(), Path("iocPLANTD").c_str()), 0);
  // The suffix is kept per thread and used up by the first draw: set it on the thread that creates
  // the file. The first attempt meets EEXIST, and the second draws a random name.
  FixNextTemporaryNameForTesting("PLANTD");
  std::string path;
  const FileDescriptor file = CreateTemporaryFile(root_.c_str(), "ioc", &path);
  ASSERT_NE(file, kInvalidFile) << GetLastError();
  EXPECT_NE(path, Path("iocPLANTD"));
  // rfind limited to position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(path.rfind(Path("ioc"), 0), 0u) << path;
  std::uint32_t done = 0;
  EXPECT_TRUE(WriteFile(file, "new", 3, &done));
  EXPECT_TRUE(CloseFile(file));
  struct stat info {};
  // lstat does not follow links, so a symbolic link at the returned path would show up as one
  // instead of as its target.
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::ifstream target(Path("target"));
  std::string kept((std::istreambuf_iterator<char>(target)), std::istreambuf_iterator<char>());
  // Had the creation gone through the link, "new" would have been written over these bytes.
  EXPECT_EQ(kept, "keep");

  SetLastError(0);
  EXPECT_EQ(CreateTemporaryFile(Path("missing").c_str(), "ioc", &path), kInvalidFile);
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  EXPECT_EQ(CreateTemporaryFile(root_.c_str(), "ioc", nullptr), kInvalidFile);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

}  // namespace
}  // namespace zun::platform
