/*
 * Runs the module loader against real libraries: the fixture named by ZUN_MODULE_FIXTURE, copies
 * of it, and the system's zlib and C library. The holder tests count internal-check reports
 * through a hook set up and taken down around each test. Loaded libraries belong to the whole
 * process, so a test that left the fixture loaded would upset one that expects it absent. The
 * preferred-directory tests build throwaway trees with chosen owners and modes, then tell by
 * symbol which copy was loaded.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/check/internal_check.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/module/library_beside.h"
#include "platform/module/module_file.h"
#include "platform/module/module_holder.h"
#include "platform/module/parent_path.h"

namespace zun::platform {
namespace {

namespace fs = std::filesystem;

using AnswerFunction = int (*)();
// Serves both as a dlopen path and as the source of copy_file, so it must name the file itself,
// not a soname to be searched for.
constexpr const char* kFixture = ZUN_MODULE_FIXTURE;

// Global because the hook is a lambda without captures and has nowhere else to count.
int g_checks = 0;

class ModuleHolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_checks = 0;
    previous_ = SetInternalCheckHook([](const char*, int) { ++g_checks; });
  }
  void TearDown() override { SetInternalCheckHook(previous_); }

  InternalCheckHook previous_ = nullptr;
};

TEST_F(ModuleHolderTest, LoadsFindsAndKnowsItsFile) {
  ModuleHolder holder;
  ASSERT_TRUE(holder.Load(kFixture));
  auto answer = reinterpret_cast<AnswerFunction>(holder.Symbol("zun_fixture_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);

  std::string path = "untouched", directory;
  // An address inside the object is enough for dladdr; the function's own address serves here.
  ASSERT_TRUE(GetModuleFileName(reinterpret_cast<const void*>(answer), path));
  EXPECT_EQ(path, kFixture);
  ASSERT_TRUE(GetModuleDirectory(reinterpret_cast<const void*>(answer), directory));
  EXPECT_EQ(directory, fs::path(kFixture).parent_path().string());
  // `answer` points into the library, so it must not be called once the holder has let go.
  EXPECT_TRUE(holder.Release());
  EXPECT_FALSE(holder.loaded());
  EXPECT_EQ(g_checks, 0);
}

TEST_F(ModuleHolderTest, FailuresAnswerTheirNumbers) {
  ModuleHolder holder;
  // Cleared first, so that a 126 left by earlier code cannot pass for this load's answer.
  SetLastError(0);
  EXPECT_FALSE(holder.Load("/nonexistent/libnothing.so"));
  EXPECT_EQ(GetLastError(), kErrorModNotFound);
  // Without a slash dlopen searches the library path instead of opening one file; both ways of not
  // finding it give 126.
  EXPECT_FALSE(holder.Load("libnothing-at-all.so.9"));
  EXPECT_EQ(GetLastError(), kErrorModNotFound);
  EXPECT_FALSE(holder.Load(""));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  // dlopen takes a null name as the program itself and would succeed, so Load has to refuse it
  // before the call.
  EXPECT_FALSE(holder.Load(nullptr));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  EXPECT_FALSE(holder.loaded());

  // The empty holder is noticed before the name is looked at, hence 6 and not 127.
  EXPECT_EQ(holder.Symbol("zun_fixture_answer"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_TRUE(holder.Release());  // nothing held

  ASSERT_TRUE(holder.Load(kFixture));
  EXPECT_EQ(holder.Symbol("zun_fixture_missing"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorProcNotFound);
  EXPECT_EQ(holder.Symbol(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST_F(ModuleHolderTest, LoadingIntoAFullHolderIsReportedAndTakesTheNewLibrary) {
  // The only test that loads into a full holder: the site reports once per
  // process.
  ModuleHolder holder;
  ASSERT_TRUE(holder.Load(kFixture));
  // A failed load leaves the held library in place.
  EXPECT_FALSE(holder.Load("/nonexistent/libnothing.so"));
  // Load reports the full holder before it calls dlopen, so the count is 1 although that load
  // failed.
  EXPECT_EQ(g_checks, 1);
  EXPECT_NE(holder.Symbol("zun_fixture_answer"), nullptr);
  ASSERT_TRUE(holder.Load("libz.so.1"));
  EXPECT_NE(holder.Symbol("zlibVersion"), nullptr);
  // The lookup now goes through zlib's handle, which does not reach the fixture.
  EXPECT_EQ(holder.Symbol("zun_fixture_answer"), nullptr);
}

TEST_F(ModuleHolderTest, ALibraryInTheProcessIsKnownWithoutLoadingIt) {
  // Holds only if earlier tests in this process gave the fixture back; the residence test below
  // works on copies for that reason.
  EXPECT_FALSE(IsLibraryLoaded(kFixture));
  EXPECT_FALSE(IsLibraryLoaded("libnothing-at-all.so.9"));
  EXPECT_FALSE(IsLibraryLoaded(""));
  EXPECT_FALSE(IsLibraryLoaded(nullptr));
  {
    ModuleHolder holder;
    ASSERT_TRUE(holder.Load(kFixture));
    EXPECT_TRUE(IsLibraryLoaded(kFixture));
  }
  // The probe took no lasting reference: the library left with its holder.
  EXPECT_FALSE(IsLibraryLoaded(kFixture));
  // The test program itself brought the C library in, so the probe also finds what no holder
  // loaded.
  EXPECT_TRUE(IsLibraryLoaded("libc.so.6"));
}

TEST(ModuleFileTest, AnAddressOutsideEveryObjectIsNotAModule) {
  // A stack variable lies in no loaded object's mapping, so dladdr finds nothing for it.
  int local = 0;
  std::string path = "untouched";
  SetLastError(0);
  EXPECT_FALSE(GetModuleFileName(&local, path));
  EXPECT_EQ(GetLastError(), kErrorModNotFound);
  EXPECT_FALSE(GetModuleFileName(nullptr, path));
  EXPECT_EQ(path, "untouched");
}

TEST(ParentPathTest, NarrowAndWideFollowOneRule) {
  struct Case {
    const char* path;
    const char* parent;
  } cases[] = {
      {"/usr/lib/libssl.so.3", "/usr/lib"},
      {"/libssl.so.3", "/"},
      {"libssl.so.3", ""},
      {"c:libssl.so.3", ""},  // a colon is part of the name
      {"dir\\lib", "dir"},
      {"dir/", "dir"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParentPathOf(std::string_view(c.path)), c.parent) << c.path;
    // Widens one char at a time, which is right only because the paths in the table are ASCII.
    const std::u16string wide(c.path, c.path + std::strlen(c.path));
    const std::string_view parent(c.parent);
    EXPECT_EQ(ParentPathOf(std::u16string_view(wide)),
              std::u16string(parent.begin(), parent.end()))
        << c.path;
  }
}

// A planted copy of the fixture under the name of a system library, so that
// the loader's choice shows: the fixture answers zun_fixture_answer, the
// system's zlib answers zlibVersion.
class LibraryBesideTest : public ::testing::Test {
 protected:
  // Must be a library the system can supply: where the planted copy is refused, the load is still
  // expected to succeed through the soname.
  static constexpr const char* kSoname = "libz.so.1";

  void SetUp() override {
    // mkdtemp replaces the six X's in place, so it needs this writable string, and the name is
    // unique to each run.
    std::string templ = (fs::temp_directory_path() / "zun_beside_XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
  }
  void TearDown() override {
    std::error_code ignored;
    // Gives the owner full access back before removal; errors go to `ignored` so that cleanup does
    // not throw.
    fs::permissions(root_, fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }

  // A directory `name` of `mode` holding the fixture as kSoname with `file_mode`.
  std::string Plant(const std::string& name, mode_t mode, mode_t file_mode = 0755) {
    const std::string dir = root_ + "/" + name;
    fs::create_directory(dir);
    // Copied before the modes are set, since the directory's final mode might not allow it. chmod
    // sets the exact bits, where creation would let the umask strip the write bits under test.
    fs::copy_file(kFixture, dir + "/" + kSoname);
    ::chmod((dir + "/" + kSoname).c_str(), file_mode);
    ::chmod(dir.c_str(), mode);
    return dir;
  }

  // Loads kSoname preferring `dir`; true when the planted fixture came.
  static bool LoadedThePlantedCopy(const std::string& dir) {
    // Local, so the library is released before the next case loads its own.
    ModuleHolder holder;
    EXPECT_TRUE(LoadLibraryBeside(holder, dir, kSoname)) << dir;
    const bool planted = holder.Symbol("zun_fixture_answer") != nullptr;
    // Exactly one of the two symbols must be found; both or neither means some other library
    // answered.
    EXPECT_NE(planted, holder.Symbol("zlibVersion") != nullptr) << dir;
    return planted;
  }

  std::string root_;
};

TEST_F(LibraryBesideTest, APlantedLibraryIsLoadedOnlyFromATrustedPlace) {
  struct Case {
    const char* what;
    // A function, so that a directory is made when its case runs, under that case's trace.
    std::function<std::string()> make;
    bool planted;
  };
  // The loader refuses a mode that shares a bit with 022, the write bits of group and others: 0755
  // & 022 is 0 and passes, 0770 leaves 020, 0757 leaves 002. The sticky bit does not count, so
  // 01777 is refused too.
  const std::vector<Case> cases = {
      {"own directory 0700", [&] { return Plant("private", 0700); }, true},
      {"own directory 0755", [&] { return Plant("shared", 0755); }, true},
      {"group-writable directory", [&] { return Plant("group", 0770); }, false},
      {"world-writable directory", [&] { return Plant("world", 0757); }, false},
      {"sticky world-writable directory", [&] { return Plant("sticky", 01777); }, false},
      {"group-writable file", [&] { return Plant("file_group", 0700, 0775); }, false},
      {"world-writable file", [&] { return Plant("file_world", 0700, 0757); }, false},
      {"no such file", [&] {
         fs::create_directory(root_ + "/empty");
         return root_ + "/empty";
       },
       false},
      {"a directory of that name", [&] {
         // realpath resolves this name, but it is not a regular file, so the loader falls back to
         // the soname.
         fs::create_directories(root_ + "/dirname/" + kSoname);
         return root_ + "/dirname";
       },
       false},
      {"link to a file in a trusted directory", [&] {
         const std::string target = Plant("target_ok", 0700);
         // This directory is checked as well and takes its mode from the umask, which must deny
         // write to group and others for the link to be followed.
         fs::create_directory(root_ + "/link_ok");
         fs::create_symlink(target + "/" + kSoname, root_ + "/link_ok/" + kSoname);
         return root_ + "/link_ok";
       },
       true},
      {"link to a file in a writable directory", [&] {
         // The file keeps the default 0755 and would pass; the 0777 directory it really lies in is
         // what rules it out.
         const std::string target = Plant("target_open", 0777);
         fs::create_directory(root_ + "/link_open");
         fs::create_symlink(target + "/" + kSoname, root_ + "/link_open/" + kSoname);
         return root_ + "/link_open";
       },
       false},
      {"no directory", [] { return std::string(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadedThePlantedCopy(c.make()), c.planted);
  }
}

TEST_F(LibraryBesideTest, AFileOfAnotherUserIsIgnored) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  const std::string file_dir = Plant("foreign_file", 0755);
  // As root, both accepted owners are 0, so an owner of 65534 fails while the mode 0755 passes:
  // only ownership can decide here.
  ASSERT_EQ(::chown((file_dir + "/" + kSoname).c_str(), 65534, 65534), 0);
  EXPECT_FALSE(LoadedThePlantedCopy(file_dir));
  // Now the file stays root's and only its directory changes hands.
  const std::string dir = Plant("foreign_dir", 0755);
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(LoadedThePlantedCopy(dir));
}

// A resident library outlives its holders; a releasable one goes with the
// last. Copies of the fixture, so that the one that stays is nobody else's.
TEST_F(LibraryBesideTest, AResidentLibraryStaysAfterItsRelease) {
  const std::string dir = Plant("residence", 0700);
  for (const Residence residence : {Residence::kReleasable, Residence::kResident}) {
    const bool resident = residence == Residence::kResident;
    const std::string copy = dir + (resident ? "/libresident.so" : "/libreleasable.so");
    fs::copy_file(kFixture, copy);
    ModuleHolder holder;
    ASSERT_TRUE(holder.Load(copy.c_str(), residence));
    ASSERT_NE(holder.Symbol("zun_fixture_answer"), nullptr);
    EXPECT_TRUE(holder.Release());
    EXPECT_FALSE(holder.loaded());
    // Release succeeds for both copies, as each gives its reference back; the probe then finds
    // only the one opened with RTLD_NODELETE.
    EXPECT_EQ(IsLibraryLoaded(copy.c_str()), resident) << copy;
  }
}

TEST_F(LibraryBesideTest, NeitherLoadingAnswers126) {
  ModuleHolder holder;
  SetLastError(0);
  // Plant provides only kSoname, so this name is missing beside the module and on the search path;
  // the 126 comes from the second attempt.
  EXPECT_FALSE(LoadLibraryBeside(holder, Plant("gone", 0700), "libnothing-at-all.so.9"));
  EXPECT_EQ(GetLastError(), kErrorModNotFound);
  // A null soname is refused with 87 before the directory is considered.
  EXPECT_FALSE(LoadLibraryBeside(holder, root_, nullptr));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

}  // namespace
}  // namespace zun::platform
