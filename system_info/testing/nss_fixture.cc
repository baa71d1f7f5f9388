#include "system_info/testing/nss_fixture.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/system_root/system_root.h"

extern char** environ;

namespace zun::system_info::testing {
namespace {

namespace fs = std::filesystem;
constexpr const char* kRootVariable = "ZUN_TEST_NSS_ROOT";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string NssRoot() {
  const char* root = std::getenv(kRootVariable);
  return root ? root : "";
}

bool RunUnderNssWrapper(const AccountFiles& files) {
  if (const char* root = std::getenv(kRootVariable)) {
    platform::SetSystemRootDirectory(root);
    return true;
  }
  const fs::path root = fs::temp_directory_path() /
                        ("zun-nss-" + std::to_string(::getpid()) + "-" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(root);
  fs::create_directories(root / "etc");
  fs::create_directories(root / "home");
  std::ofstream(root / "etc/passwd") << Replace(files.passwd, "@HOME@", (root / "home").string());
  std::ofstream(root / "etc/group") << files.group;
  std::ofstream(root / "etc/login.defs") << files.login_defs;

  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (entry.rfind("LD_PRELOAD=", 0) == 0 || entry.rfind("ASAN_OPTIONS=", 0) == 0) continue;
    environment.push_back(entry);
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The preloaded library comes before the sanitizer's runtime.
  environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                        "verify_asan_link_order=0");
  environment.push_back("LD_PRELOAD=libnss_wrapper.so");
  // The sanitizers refuse the deep binding nss_wrapper loads libc with.
  environment.push_back("NSS_WRAPPER_DISABLE_DEEPBIND=1");
  environment.push_back("NSS_WRAPPER_PASSWD=" + (root / "etc/passwd").string());
  environment.push_back("NSS_WRAPPER_GROUP=" + (root / "etc/group").string());
  environment.push_back(std::string(kRootVariable) + "=" + root.string());
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), const_cast<char*>(filter.c_str()), nullptr};

  const pid_t child = ::fork();
  if (child == 0) {
    ::execve(self.c_str(), argv, envp.data());
    ::_exit(127);
  }
  int status = 0;
  EXPECT_GT(child, 0);
  if (child > 0) ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the test failed under nss_wrapper (see its output above)";
  fs::remove_all(root);
  return false;
}

}  // namespace zun::system_info::testing
