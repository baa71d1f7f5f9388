// A fresh temporary directory per test, removed with its contents.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace zun::testing {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = std::filesystem::temp_directory_path() /
            ("zun_fs_" + std::to_string(random()) + std::to_string(random()));
    ASSERT_TRUE(std::filesystem::create_directory(root_));
  }
  void TearDown() override {
    std::error_code ignored;
    // Directories a test made unreadable must be opened up to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(
             root_, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(root_, ignored);
  }

  std::filesystem::path Path(std::string_view relative) const { return root_ / relative; }
  std::u16string Wide(std::string_view relative) const { return Path(relative).u16string(); }

  void WriteFile(std::string_view relative, std::string_view contents) const {
    std::ofstream(Path(relative), std::ios::binary) << contents;
  }
  std::string ReadFile(std::string_view relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Whether permissions hold back this process (they do not for root).
  bool PermissionsApply() const {
    const std::filesystem::path probe = root_ / "permission_probe";
    std::filesystem::create_directory(probe);
    std::filesystem::permissions(
        probe, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::error_code error;
    const bool created = std::filesystem::create_directory(probe / "x", error);
    std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(probe, error);
    return !created;
  }

  // Runs `body` in a child process as the unprivileged user 65534 (group
  // 65534, no supplementary groups) and answers its exit status: what
  // `body` answered, kNoSwitch when the switch itself failed, -1 when the
  // child did not exit. Only for a process that may switch (root).
  static constexpr int kNoSwitch = 125;
  template <class Body>
  static int RunAsNobody(Body body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
          ::setresuid(65534, 65534, 65534) != 0)
        ::_exit(kNoSwitch);
      ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  std::filesystem::path root_;
};

}  // namespace zun::testing
