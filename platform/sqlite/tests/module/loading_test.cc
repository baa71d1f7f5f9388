// The binding as the built module carries it: a host process loads the
// module, which loads SQLite at run time, beside itself or by soname.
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
#include <set>
#include <sstream>
#include <string>

#include "zun/key_value_storage/key_value_storage_factory.h"
#include "zun/module.h"
#include "zun/rtl/fs/tests/fs_test_support.h"
#include "zun/rtl/testing/needed_libraries.h"
#include "zun/rtl/testing/test_services.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kModule = ZUN_MODULE_PATH;
constexpr const char* kStubLibsqlite = ZUN_STUB_LIBSQLITE;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every libsqlite3.so.0 mapped into the process.
std::set<std::string> MappedSqlite() {
  std::set<std::string> mapped;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (fs::path(name).filename() == "libsqlite3.so.0")
          static_cast<std::set<std::string>*>(data)->insert(name);
        return 0;
      },
      &mapped);
  return mapped;
}

// What a child host saw: one storage made through the file factory.
struct Seen {
  bool exited = false;  // the child ended normally (the module unloaded without a crash)
  int code = -1;        // 0: every step of the child passed
  std::string report;   // what the child wrote
};

// In a child process of its own, so each case starts without SQLite: loads
// `module`, creates a storage at `database` and adds one record, writes what
// happened to the report, unloads the module.
Seen CreateInChild(const std::string& module, const std::string& database,
                   const std::string& scratch) {
  const std::string report = scratch + "/report.txt";
  const pid_t child = fork();
  if (child == 0) {
    FILE* out = std::fopen(report.c_str(), "w");
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) _exit(2);
    auto get_factory =
        reinterpret_cast<zunGetObjectFactory_t>(dlsym(handle, "zunGetObjectFactory"));
    for (const std::string& name : MappedSqlite()) std::fprintf(out, "mapped %s\n", name.c_str());
    int code = 0;
    {
      zun::testing::TestLocator services;
      zun::IObjectFactory* factory = nullptr;
      zun::IKeyValueStorageFileFactory* files = nullptr;
      if (get_factory(&services, zun::class_ids::kKeyValueStorageFileFactory, &factory) != 0 ||
          factory->CreateInstance(&services, zun::IKeyValueStorageFileFactory::kIid,
                                  reinterpret_cast<void**>(&files)) != 0)
        _exit(3);
      zun::IKeyValueStorage* storage = nullptr;
      const std::u16string path(database.begin(), database.end());
      const zun::result_t r = files->CreateStorage(zun::wstring_t(std::u16string_view(path)), &storage);
      std::fprintf(out, "create 0x%08x\n", static_cast<unsigned>(r));
      if (storage) {
        zun::Bytes key{'k'}, value{'v'};
        std::int64_t index = 0;
        std::fprintf(out, "add 0x%08x\n", static_cast<unsigned>(storage->Add(key, value, &index)));
        storage->Release();
      }
      files->Release();
      for (const auto& line : services.tracer.lines()) std::fprintf(out, "trace %s\n", line.text.c_str());
      if (services.outstanding() != 0) code = 4;
    }
    std::fclose(out);
    if (dlclose(handle) != 0) _exit(5);
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Seen seen;
  seen.exited = WIFEXITED(status);
  seen.code = seen.exited ? WEXITSTATUS(status) : -1;
  seen.report = ReadFile(report);
  return seen;
}

class SqliteLoadingTest : public zun::testing::TempDirTest {
 protected:
  std::string Dir() const { return Path("").parent_path().string(); }
};

TEST_F(SqliteLoadingTest, TheModuleLinksNoSqlite) {
  const std::string needed = zun::testing::NeededLibraries(kModule);
  EXPECT_NE(needed.find("libc.so.6"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("sqlite"), std::string::npos) << needed;
}

TEST_F(SqliteLoadingTest, TheSystemLibraryServesAStorage) {
  const Seen seen = CreateInChild(kModule, Dir() + "/system.kvdb", Dir());
  ASSERT_TRUE(seen.exited);
  EXPECT_EQ(seen.code, 0) << seen.report;
  EXPECT_NE(seen.report.find("create 0x00000000\nadd 0x00000000\n"), std::string::npos)
      << seen.report;
  EXPECT_EQ(seen.report.find("mapped " + fs::path(kModule).parent_path().string()),
            std::string::npos)
      << seen.report;
}

TEST_F(SqliteLoadingTest, WithoutSqliteAStorageFailsInOrder) {
  // A copy of the module beside a libsqlite3.so.0 that has no function, in
  // a directory nobody else may write: the copy beside it is the one taken.
  const std::string dir = Dir() + "/private";
  fs::create_directory(dir);
  fs::copy_file(kModule, dir + "/Corvane_services.so");
  fs::copy_file(kStubLibsqlite, dir + "/libsqlite3.so.0");
  ::chmod(dir.c_str(), 0700);
  const Seen seen = CreateInChild(dir + "/Corvane_services.so", Dir() + "/none.kvdb", Dir());
  ASSERT_TRUE(seen.exited);
  EXPECT_EQ(seen.code, 0) << seen.report;
  EXPECT_NE(seen.report.find("mapped " + dir + "/libsqlite3.so.0\n"), std::string::npos)
      << seen.report;
  EXPECT_NE(seen.report.find("create 0x8000004b\n"), std::string::npos) << seen.report;
  EXPECT_NE(seen.report.find("trace Exception in SQLite:  Exception code 3221225477\n"),
            std::string::npos)
      << seen.report;
  EXPECT_FALSE(fs::exists(Dir() + "/none.kvdb"));
}

}  // namespace
