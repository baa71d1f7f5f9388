#include "zun/system/detail/delete_file.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace zun::system {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed with whatever is left in it.
class DeleteFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("zun_delete_file_" + std::to_string(random()));
    ASSERT_TRUE(fs::create_directory(dir_));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path MakeFile(const fs::path& name) {
    fs::path path = dir_ / name;
    std::ofstream(path) << "x";
    EXPECT_TRUE(fs::exists(path));
    return path;
  }

  static std::u16string Wide(const fs::path& path) { return path.u16string(); }

  fs::path dir_;
};

TEST_F(DeleteFileTest, DeletesAFile) {
  fs::path file = MakeFile("a.new");
  EXPECT_EQ(DeleteFile(Wide(file).c_str()), results::kOk);
  EXPECT_FALSE(fs::exists(file));
}

// Characters beyond ASCII, one outside the BMP (a surrogate pair), reach the
// file system as the UTF-8 name they stand for.
TEST_F(DeleteFileTest, DeletesAFileWithANonAsciiName) {
  fs::path file = MakeFile(fs::path(u8"\u00e9t\u00e9 \u4e2d \U0001F600.bak"));
  EXPECT_EQ(DeleteFile(Wide(file).c_str()), results::kOk);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(DeleteFileTest, DeletesALinkNotItsTarget) {
  fs::path target = MakeFile("target");
  fs::path link = dir_ / "link";
  fs::create_symlink(target, link);
  EXPECT_EQ(DeleteFile(Wide(link).c_str()), results::kOk);
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(DeleteFileTest, AnswersTheTranslatedError) {
  fs::create_directory(dir_ / "sub");
  struct Case {
    std::u16string path;
    result_t expected;
  };
  const Case cases[] = {
      {Wide(dir_ / "missing"), results::kFileNotFound},
      {Wide(dir_ / "no_dir" / "missing"), results::kPathNotFound},
      {Wide(dir_ / "sub"), results::kAccessDenied},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeleteFile(c.path.c_str()), c.expected) << fs::path(c.path);
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
}

TEST_F(DeleteFileTest, RejectsPathsWithoutAName) {
  EXPECT_EQ(DeleteFile(nullptr), results::kInvalidArgument);
  // A lone high surrogate has no UTF-8 form; it must not be dropped or
  // replaced, which would name another file.
  fs::path file = MakeFile("ab");
  std::u16string broken = Wide(dir_ / "a");
  broken += char16_t{0xD800};
  broken += u'b';
  EXPECT_EQ(DeleteFile(broken.c_str()), results::kInvalidPathName);
  EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace zun::system
