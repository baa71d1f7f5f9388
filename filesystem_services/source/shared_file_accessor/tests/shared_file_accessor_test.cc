/*
 * Tests the accessor factory and its accessors through their interfaces, on real files in a
 * temporary directory. The fixture builds a small tree with a plain directory, a regular file and
 * a symbolic link, and gets the factory from a test locator. Each test creates its accessors as
 * locals, so they are gone when TearDown drops the factory and checks the locator's count.
 */
#include "filesystem_services/source/shared_file_accessor/shared_file_accessor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "zun/rtl/testing/test_services.h"

namespace zun::filesystem_services {
namespace {

namespace fs = std::filesystem;

class SharedFileAccessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart; the removal clears what
    // an earlier process with the same id may have left.
    dir_ = fs::path(::testing::TempDir()) / ("sfa-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "file") << "x";
    fs::create_directory_symlink(dir_ / "sub", dir_ / "link");
    IObjectFactory* factory = nullptr;
    ASSERT_EQ(GetSharedFileAccessorFactory(class_ids::kSharedFileAccessorFactory, &factory),
              results::kOk);
    ASSERT_EQ(factory->CreateInstance(&locator_, ISharedFileAccessorFactory::kIid,
                                      factory_.OutVoid()),
              results::kOk);
  }
  void TearDown() override {
    // The factory has to be released before the count is checked, since the check expects nothing
    // to be outstanding.
    factory_ = nullptr;
    fs::remove_all(dir_);
    EXPECT_EQ(locator_.outstanding(), 0u);
  }
  // Widens byte by byte, which gives the right UTF-16 only for ASCII, so the temporary directory's
  // path must be ASCII too.
  std::u16string Path(const std::string& relative) {
    const std::string p = (dir_ / relative).string();
    return std::u16string(p.begin(), p.end());
  }

  fs::path dir_;
  zun::testing::TestLocator locator_;
  // Declared after locator_, so it is destroyed before it.
  InterfacePtr<ISharedFileAccessorFactory> factory_;
};

// The link leads to the existing "sub", so its refusal is due to the link itself and not to a
// missing target. In the accepted cases no file "shared" has been created: only the directory part
// matters.
TEST_F(SharedFileAccessorTest, TheFactoryChecksTheDirectory) {
  const struct {
    const char* name;
    std::u16string path;
    result_t expected;
  } cases[] = {{"empty", u"", results::kPathNotFound},
               {"missing directory", Path("none/shared"), results::kPathNotFound},
               {"a file as directory", Path("file/shared"), results::kPathNotFound},
               {"a symbolic link as directory", Path("link/shared"), results::kPathNotFound},
               {"a plain directory", Path("sub/shared"), results::kOk},
               {"no directory part", u"shared", results::kOk}};
  for (const auto& c : cases) {
    InterfacePtr<ISharedFileAccessor> accessor;
    EXPECT_EQ(factory_->CreateAccessor(c.path.c_str(), 1000, accessor.Out()), c.expected) << c.name;
    EXPECT_EQ(static_cast<bool>(accessor), c.expected == results::kOk) << c.name;
  }
  ISharedFileAccessor* none = nullptr;
  EXPECT_EQ(factory_->CreateAccessor(nullptr, 1000, &none), results::kPathNotFound);
}

// Follows the version through the writes: the first creates version 1, the second expects 1 and
// makes it 2, and the third still expects 1 and is refused, so the read gives 2.
TEST_F(SharedFileAccessorTest, ReadsWhatItWrote) {
  InterfacePtr<ISharedFileAccessor> accessor;
  ASSERT_EQ(factory_->CreateAccessor(Path("sub/shared").c_str(), 1000, accessor.Out()), results::kOk);
  wstring_t name;
  ASSERT_EQ(accessor->GetFileName(&name), results::kOk);
  EXPECT_EQ(name.view(), Path("sub/shared"));
  PodVector<std::uint8_t> data, back;
  std::uint32_t version = 0;
  EXPECT_EQ(accessor->Read(&back, &version), results::kPathNotFound);
  for (std::uint8_t b : {1, 2, 3}) data.push_back(b);
  ASSERT_EQ(accessor->Write(&data, 0), results::kOk);
  ASSERT_EQ(accessor->Write(&data, 1), results::kOk);
  EXPECT_EQ(accessor->Write(&data, 1), results::kInvalidVersion);
  ASSERT_EQ(accessor->Read(&back, &version), results::kOk);
  EXPECT_EQ(version, 2u);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[2], 3);
  EXPECT_EQ(accessor->Read(nullptr, &version), results::kInvalidArgument);
  // Null is refused before the monitor is looked up: with this same locator a real subscriber gets
  // kUnspecified, as the next test shows.
  EXPECT_EQ(accessor->Subscribe(nullptr), results::kInvalidArgument);
}

// The monitor runs on the locator's thread manager; this locator has none.
TEST_F(SharedFileAccessorTest, WithoutAThreadManagerThereIsNoMonitor) {
  InterfacePtr<ISharedFileAccessor> accessor;
  ASSERT_EQ(factory_->CreateAccessor(Path("sub/shared").c_str(), 1000, accessor.Out()), results::kOk);
  struct : zun::testing::StackObject<ISharedFileSubscriber> {
    result_t OnFileWritten(ISharedFileAccessor*) override { return results::kOk; }
  } subscriber;
  EXPECT_EQ(accessor->Subscribe(&subscriber), results::kUnspecified);
  EXPECT_EQ(accessor->Unsubscribe(&subscriber), results::kUnspecified);
  EXPECT_TRUE(locator_.tracer.Holds("sfa\t[accessor:"));
  EXPECT_TRUE(locator_.tracer.Holds("] Couldn't get monitor"));
  EXPECT_TRUE(locator_.tracer.Holds("Couldn't start the shared files monitor"));
  // The subscriber lives on the stack, so a reference kept after the failed calls would dangle
  // once the test returns.
  EXPECT_EQ(subscriber.refs(), 0u);
}

}  // namespace
}  // namespace zun::filesystem_services
