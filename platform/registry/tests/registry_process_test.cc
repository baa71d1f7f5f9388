// The registry shared between processes: a forked child is another process
// with its own copy of the layer's memory, so what it sees of the parent,
// and the parent of it, went through the files.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/errors/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_location.h"

namespace zun::platform {
namespace {

constexpr char kKeyPath[] = "Software\\ZunTest";

// Sends the four bytes of the value as they lie in memory and returns the call's error code, so
// that a forked child, which reports by exit status, can test it too.
std::uint32_t SetDword(RegistryKey key, const std::string& name, std::uint32_t value) {
  return RegSetValueExA(key, name.c_str(), kRegDword, reinterpret_cast<const std::uint8_t*>(&value),
                        4);
}

// The size passed in is the room at `value`. On an error the caller's start value is what remains
// to compare against.
std::uint32_t GetDword(RegistryKey key, const std::string& name, std::uint32_t* value) {
  std::uint32_t size = 4;
  return RegQueryValueExA(key, name.c_str(), nullptr, reinterpret_cast<std::uint8_t*>(value),
                          &size);
}

// The directory is chosen before any fork, so parent and child work on the same files.
class RegistryProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "zun_regp_XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs the writable buffer, and `templ` holds the
    // real name only afterwards.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    ASSERT_EQ(SetRegistryDirectory(dir_.c_str()), 0u);
  }
  void TearDown() override {
    SetRegistryDirectory(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // Runs `body` in a forked child; answers the child's pid. The child's exit
  // status is the body's answer (0 for success, else the step that failed).
  pid_t Spawn(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // _exit ends the child right here. Were it to return, it would run the rest of the test and
    // TearDown, and delete the directory the parent still uses.
    if (pid == 0) ::_exit(body());
    return pid;
  }
  int Wait(pid_t pid) {
    int status = 0;
    // -1 stands for a child that did not exit normally, for example one killed by a signal. It
    // cannot be mistaken for an exit status, which is 0 to 255.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  std::string dir_;
};

TEST_F(RegistryProcessTest, AChildWritesAndExitsAndTheParentReadsItBack) {
  RegistryKey key{};
  ASSERT_EQ(RegCreateKeyExA(kHkeyCurrentUser, kKeyPath, kKeyAllAccess, &key, nullptr), 0u);
  std::uint32_t value = 0;
  ASSERT_EQ(GetDword(key, "Answer", &value), kErrorFileNotFound);  // read before the child ran

  const pid_t child = Spawn([] {
    RegistryKey own{};
    if (RegCreateKeyExA(kHkeyCurrentUser, kKeyPath, kKeyAllAccess, &own, nullptr) != 0) return 1;
    if (SetDword(own, "Answer", 42) != 0) return 2;
    const char text[] = "from the child";
    if (RegSetValueExA(own, "Text", kRegSz, reinterpret_cast<const std::uint8_t*>(text),
                       sizeof text) != 0) {
      return 3;
    }
    RegistryKey sub{};
    if (RegCreateKeyExA(own, "Sub", kKeyAllAccess, &sub, nullptr) != 0) return 4;
    return 0;
  });
  // Waiting first makes sure the writes are finished. Any other number than 0 names the step that
  // failed in the child.
  ASSERT_EQ(Wait(child), 0);

  // The parent's handle, opened before, sees the child's writes.
  ASSERT_EQ(GetDword(key, "Answer", &value), 0u);
  EXPECT_EQ(value, 42u);
  char text[32];
  std::uint32_t size = sizeof text;
  ASSERT_EQ(RegQueryValueExA(key, "Text", nullptr, reinterpret_cast<std::uint8_t*>(text), &size),
            0u);
  EXPECT_STREQ(text, "from the child");
  RegistryKey sub{};
  ASSERT_EQ(RegOpenKeyExA(key, "sub", kKeyRead, &sub), 0u);
  RegCloseKey(sub);
  RegCloseKey(key);
}

TEST_F(RegistryProcessTest, TwoProcessesWritingUnderOneKeyLoseNoWrite) {
  constexpr int kWrites = 150;
  RegistryKey key{};
  ASSERT_EQ(RegCreateKeyExA(kHkeyCurrentUser, kKeyPath, kKeyAllAccess, &key, nullptr), 0u);
  // The pipe is a starting gate: both writers block in read until the parent has written to it.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);

  const auto writer = [key, &start](const char* prefix) {
    char go;
    // Each writer takes one byte, so the two bytes release both. 100 tells a failed gate from a
    // failed write, which gives 1.
    if (::read(start[0], &go, 1) != 1) return 100;
    for (int i = 0; i < kWrites; ++i) {
      // The handle was inherited through the fork.
      if (SetDword(key, prefix + std::to_string(i), static_cast<std::uint32_t>(i)) != 0) return 1;
    }
    return 0;
  };
  const pid_t child = Spawn([&] { return writer("child"); });
  ASSERT_EQ(::write(start[1], "gg", 2), 2);  // both start together
  // Runs before the Wait, since the two series of writes overlap only while the child is alive.
  EXPECT_EQ(writer("parent"), 0);
  ASSERT_EQ(Wait(child), 0);
  ::close(start[0]);
  ::close(start[1]);

  RegistryKeyInfo info;
  ASSERT_EQ(RegQueryInfoKeyA(key, &info), 0u);
  // The prefixes keep the names apart, so 2 * 150 writes must leave 300 values. A process saving
  // over the other's change would leave fewer.
  EXPECT_EQ(info.values, 2u * kWrites);
  for (const char* prefix : {"child", "parent"}) {
    for (int i = 0; i < kWrites; ++i) {
      // Starts outside the range 0 to 149 that was written, so a read that stored nothing is
      // noticed.
      std::uint32_t value = 0xFFFFFFFF;
      ASSERT_EQ(GetDword(key, prefix + std::to_string(i), &value), 0u) << prefix << i;
      EXPECT_EQ(value, static_cast<std::uint32_t>(i));
    }
  }
  RegCloseKey(key);
}

TEST_F(RegistryProcessTest, AKeyDeletedByAnotherProcessIsDeletedForOpenHandles) {
  RegistryKey key{};
  ASSERT_EQ(RegCreateKeyExA(kHkeyCurrentUser, "Doomed", kKeyAllAccess, &key, nullptr), 0u);
  ASSERT_EQ(SetDword(key, "v", 1), 0u);
  // The error code becomes the exit status, which keeps the low 8 bits: 0 is still success, but
  // 1018 would arrive as 250.
  const pid_t child =
      Spawn([] { return static_cast<int>(RegDeleteKeyA(kHkeyCurrentUser, "Doomed")); });
  ASSERT_EQ(Wait(child), 0);
  std::uint32_t value = 0;
  // The parent never deleted anything itself. Its handle can still be closed, though its key is
  // gone.
  EXPECT_EQ(GetDword(key, "v", &value), kErrorKeyDeleted);
  EXPECT_EQ(RegCloseKey(key), 0u);
}

}  // namespace
}  // namespace zun::platform
