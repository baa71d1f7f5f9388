// The binding as the built module carries it: loaded with the module by a
// host, the libraries found beside the module or by soname.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "zun/rtl/testing/needed_libraries.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kModule = ZUN_MODULE_PATH;
constexpr const char* kStubLibssl = ZUN_STUB_LIBSSL;
constexpr const char* kSslList = ZUN_SSL_LIST;
// The names the stub library has.
const std::set<std::string> kStubNames = {"OPENSSL_init_ssl", "TLS_client_method", "SSL_CTX_new"};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a host process saw when it loaded a module.
struct Loaded {
  bool opened = false;
  std::set<std::string> libssl;  // every libssl.so.3 mapped into the process
  std::string errors;            // what the process wrote to standard error
};

// Loads `module` in a child process of its own, so that each case starts
// without any OpenSSL in the process.
Loaded LoadInChild(const std::string& module, const std::string& scratch) {
  const std::string errors = scratch + "/stderr.txt", mapped = scratch + "/mapped.txt";
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) _exit(2);
    FILE* out = std::fopen(mapped.c_str(), "w");
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
          const std::string name = info->dlpi_name ? info->dlpi_name : "";
          if (fs::path(name).filename() == "libssl.so.3")
            std::fprintf(static_cast<FILE*>(data), "%s\n", name.c_str());
          return 0;
        },
        out);
    std::fclose(out);
    dlclose(handle);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Loaded loaded;
  loaded.opened = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::istringstream lines(ReadFile(mapped));
  for (std::string line; std::getline(lines, line);) loaded.libssl.insert(line);
  loaded.errors = ReadFile(errors);
  return loaded;
}

// The lines of the TLS list that the loader reported as missing.
std::multiset<int> ReportedListLines(const std::string& errors) {
  std::multiset<int> lines;
  const std::regex report("internal check 0x42849FD0 failed at [^\\n]*ssl_functions\\.inc:(\\d+)");
  for (std::sregex_iterator it(errors.begin(), errors.end(), report), end; it != end; ++it)
    lines.insert(std::stoi((*it)[1]));
  return lines;
}

// The lines of the TLS list whose entry is looked up under names that all
// are missing from the stub (a successor is looked up when its old name is
// missing).
std::multiset<int> LinesMissingFromTheStub() {
  std::multiset<int> lines;
  std::istringstream list(ReadFile(kSslList));
  const std::regex entry("^ZUN_OPENSSL_(FUNCTION|FAILING|SUCCESSOR)\\((\\w+)(, (\\w+))?");
  int number = 0;
  for (std::string line; std::getline(list, line);) {
    ++number;
    std::smatch match;
    if (!std::regex_search(line, match, entry)) continue;
    const bool found = kStubNames.count(match[2]) ||
                       (match[1] == "SUCCESSOR" && kStubNames.count(match[4]));
    if (!found) lines.insert(number);
  }
  return lines;
}

class LoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "zun_loading_XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
  }
  void TearDown() override { fs::remove_all(root_); }

  // A copy of the module beside the stub libssl.so.3, in a directory of `mode`.
  std::string PlantBesideCopy(const std::string& name, mode_t mode) {
    const std::string dir = root_ + "/" + name;
    fs::create_directory(dir);
    fs::copy_file(kModule, dir + "/Corvane_services.so");
    fs::copy_file(kStubLibssl, dir + "/libssl.so.3");
    ::chmod(dir.c_str(), mode);
    return dir + "/Corvane_services.so";
  }

  std::string root_;
};

TEST_F(LoadingTest, TheModuleLinksNoOpenSsl) {
  const std::string needed = zun::testing::NeededLibraries(kModule);
  EXPECT_NE(needed.find("libc.so.6"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("libssl"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("libcrypto"), std::string::npos) << needed;
}

TEST_F(LoadingTest, TheSystemLibrariesLoadWithoutAReport) {
  const Loaded loaded = LoadInChild(kModule, root_);
  ASSERT_TRUE(loaded.opened);
  ASSERT_EQ(loaded.libssl.size(), 1u);
  EXPECT_NE(fs::path(*loaded.libssl.begin()).parent_path(), fs::path(kModule).parent_path());
  EXPECT_EQ(loaded.errors.find("internal check"), std::string::npos) << loaded.errors;
}

TEST_F(LoadingTest, ALibraryBesideTheModuleInAPrivateDirectoryIsLoaded) {
  const std::string module = PlantBesideCopy("private", 0700);
  const Loaded loaded = LoadInChild(module, root_);
  ASSERT_TRUE(loaded.opened);
  EXPECT_EQ(loaded.libssl, std::set<std::string>{fs::path(module).parent_path() / "libssl.so.3"});

  // Every name the stub lacks is reported, once, by its line in the list.
  EXPECT_EQ(ReportedListLines(loaded.errors), LinesMissingFromTheStub()) << loaded.errors;
  EXPECT_EQ(loaded.errors.find("crypto_functions.inc"), std::string::npos) << loaded.errors;
}

TEST_F(LoadingTest, ALibraryBesideTheModuleInAGroupWritableDirectoryIsIgnored) {
  const std::string module = PlantBesideCopy("shared", 0770);
  const Loaded loaded = LoadInChild(module, root_);
  ASSERT_TRUE(loaded.opened);
  ASSERT_EQ(loaded.libssl.size(), 1u);
  EXPECT_NE(fs::path(*loaded.libssl.begin()).parent_path(), fs::path(module).parent_path());
  EXPECT_EQ(loaded.errors.find("internal check"), std::string::npos) << loaded.errors;
}

}  // namespace
