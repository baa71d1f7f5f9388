/*
 * Runs registry calls from several threads at once against a fresh directory and checks that no
 * update is lost and that no call answers with an unexpected error. The workers report through
 * atomic counters, which the tests check after joining them. The fixture points the registry at
 * its directory before a test opens a key, and undoes that before deleting the directory.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_location.h"

namespace zun::platform {
namespace {

class RegistryThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "zun_regt_XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    ASSERT_EQ(SetRegistryDirectory(dir_.c_str()), 0u);
  }
  void TearDown() override {
    SetRegistryDirectory(nullptr);
    // TearDown also runs after a failed SetUp; dir_ may then still be empty, and nothing is
    // removed.
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

// Four threads write their own subkeys and values under one key while they
// enumerate it: every write lands, and every enumeration sees whole keys.
TEST_F(RegistryThreadsTest, ConcurrentWritersAndReadersUnderOneKey) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 40;
  RegistryKey shared{};
  ASSERT_EQ(RegCreateKeyExA(kHkeyCurrentUser, "Shared", kKeyAllAccess, &shared, nullptr), 0u);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is copied because the loop changes it while the thread runs; what is taken by reference
    // outlives the joins below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // Names such as t2_17 are unique across threads, so 4 x 40 rounds leave 160 subkeys and
        // 160 values, and a lost update shows up as a smaller count.
        const std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
        RegistryKey child{};
        if (RegCreateKeyExA(shared, name.c_str(), kKeyAllAccess, &child, nullptr) != 0) ++failures;
        const std::uint32_t value = static_cast<std::uint32_t>(i);
        if (RegSetValueExA(shared, name.c_str(), kRegDword,
                           reinterpret_cast<const std::uint8_t*>(&value), 4) != 0) {
          ++failures;
        }
        if (RegCloseKey(child) != 0) ++failures;
        // Enumerate a little: each index answers a name or the end.
        char buffer[64];
        for (std::uint32_t index = 0; index < 4; ++index) {
          // The call takes the buffer size here and may replace it with the name's length, so it
          // is set again for each index.
          std::uint32_t size = sizeof buffer;
          const std::uint32_t error = RegEnumKeyExA(shared, index, buffer, &size);
          if (error != 0 && error != kErrorNoMoreItems) ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  RegistryKeyInfo info;
  ASSERT_EQ(RegQueryInfoKeyA(shared, &info), 0u);
  EXPECT_EQ(info.sub_keys, static_cast<std::uint32_t>(kThreads * kRounds));
  EXPECT_EQ(info.values, static_cast<std::uint32_t>(kThreads * kRounds));
  RegCloseKey(shared);
}

// One thread deletes and creates a key again and again while others use
// handles on it: they only ever see a key, no key, or a deleted key.
TEST_F(RegistryThreadsTest, HandlesOnAKeyBeingDeletedAnswerCleanly) {
  constexpr int kRounds = 60;
  std::atomic<bool> done{false};
  std::atomic<int> unexpected{0};
  std::thread churn([&] {
    for (int i = 0; i < kRounds; ++i) {
      RegistryKey key{};
      if (RegCreateKeyExA(kHkeyCurrentUser, "Churn", kKeyAllAccess, &key, nullptr) != 0) {
        ++unexpected;
      }
      RegCloseKey(key);
      // Must succeed even while other threads hold handles on the key.
      if (RegDeleteKeyA(kHkeyCurrentUser, "Churn") != 0) ++unexpected;
    }
    // Set after failures too, or the users would loop forever.
    done = true;
  });
  std::vector<std::thread> users;
  for (int t = 0; t < 3; ++t) {
    users.emplace_back([&] {
      while (!done) {
        RegistryKey key{};
        std::uint32_t error = RegOpenKeyExA(kHkeyCurrentUser, "Churn", kKeyAllAccess, &key);
        // The moment between delete and create; there is no handle to close.
        if (error == kErrorFileNotFound) continue;
        if (error != 0) {
          ++unexpected;
          continue;
        }
        const std::uint32_t value = 1;
        error =
            RegSetValueExA(key, "v", kRegDword, reinterpret_cast<const std::uint8_t*>(&value), 4);
        // The key may be deleted between the open and this write.
        if (error != 0 && error != kErrorKeyDeleted) ++unexpected;
        if (RegCloseKey(key) != 0) ++unexpected;
      }
    });
  }
  churn.join();
  for (auto& user : users) user.join();
  EXPECT_EQ(unexpected.load(), 0);
}

}  // namespace
}  // namespace zun::platform
