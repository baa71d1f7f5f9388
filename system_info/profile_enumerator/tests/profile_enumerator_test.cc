#include "system_info/profile_enumerator/profile_enumerator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data_storage/storage_component/storage_factory_getter.h"
#include "platform/accounts/sid.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_location.h"
#include "zun/rtl/utf8.h"
#include "system_info/profile_enumerator/wildcard.h"
#include "system_info/testing/nss_fixture.h"
#include "zun/data_storage/registry_storage.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::system_info {
namespace {

namespace fs = std::filesystem;

const testing::AccountFiles kAccounts{
    "root:x:0:0:root:@HOME@/root:/bin/bash\n"
    "alice:x:1001:1001:Alice:@HOME@/alice:/bin/bash\n"
    "bob:x:1002:1002::@HOME@/bob:/bin/sh\n"
    "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n",
    "root:x:0:\nalice:x:1001:\nbob:x:1002:\n"};

TEST(MatchWildcard, StarsQuestionMarksCaseAndSlashes) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"S-1-5-18", "s-1-5-18", true}, {"S-1-5-18", "S-1-5-180", false},
      {"S-1-5-*", "S-1-5-21-1", true}, {"*-18", "S-1-5-18", true},
      {"S-?-5", "S-1-5", true},        {"a*b*c", "aXbYbZc", true},
      {"a*b", "aXbYc", false},         {"C:\\dir", "c:/DIR", true},
      {"abc**", "abc", true},          {"", "", true},
      {"", "a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchWildcard(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

// Serves the registry storage factory besides allocator and tracer.
class RegistryLocator final : public zun::testing::StackObject<IServiceLocator> {
 public:
  RegistryLocator() {
    IObjectFactory* factory = nullptr;
    EXPECT_EQ(data_storage::GetObjectFactory(this, 0x7000ce82, &factory), results::kOk);
    void* raw = nullptr;
    EXPECT_EQ(factory->CreateInstance(this, data_storage::IRegistryStorageFactory::kIid, &raw),
              results::kOk);
    registry_ = static_cast<data_storage::IRegistryStorageFactory*>(raw);
  }
  ~RegistryLocator() { registry_->Release(); }
  result_t GetInterface(iid_t iid, std::uint32_t, void** out) override {
    if (iid == IAllocator::kIid) return allocator.QueryInterface(iid, out);
    if (iid == ITracer::kIid) return tracer.QueryInterface(iid, out);
    if (iid == data_storage::IRegistryStorageFactory::kIid && serve_registry)
      return registry_->QueryInterface(iid, out);
    *out = nullptr;
    return results::kNoInterface;
  }
  zun::testing::TestAllocator allocator;
  zun::testing::TestTracer tracer;
  bool serve_registry = true;

 private:
  data_storage::IRegistryStorageFactory* registry_ = nullptr;
};

class ProfileEnumeratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_dir_ = fs::temp_directory_path() / ("zun-profiles-" + std::to_string(::getpid()));
    fs::remove_all(registry_dir_);
    fs::create_directories(registry_dir_);
    platform::SetRegistryDirectory(registry_dir_.c_str());
  }
  void TearDown() override {
    platform::SetRegistryDirectory(nullptr);
    fs::remove_all(registry_dir_);
  }
  fs::path registry_dir_;
};

TEST_F(ProfileEnumeratorTest, ListsTheProfilesOfTheLocalUsers) {
  if (!testing::RunUnderNssWrapper(kAccounts)) return;
  const fs::path home = fs::path(testing::NssRoot()) / "home";
  const fs::path alice_hive = home / "alice" / Utf16ToUtf8(platform::kUserHiveInHome);
  fs::create_directories(alice_hive.parent_path());
  std::ofstream(alice_hive) << "hive\n";
  fs::create_directories((home / "bob" / Utf16ToUtf8(platform::kUserHiveInHome)).parent_path());

  RegistryLocator locator;
  const int factory_blocks = locator.allocator.live_blocks();
  {
    ProfileEnumerator* raw = nullptr;
    ASSERT_EQ(CreateObject(&locator, &raw), results::kOk);
    auto profiles = InterfacePtr<ProfileEnumerator>::Adopt(raw);
    IPrincipal* p = nullptr;
    EXPECT_EQ(profiles->Current(&p), results::kInvalidState);
    std::vector<std::u16string> names;
    std::vector<result_t> times;
    while (profiles->MoveNext() == results::kOk) {
      ASSERT_EQ(profiles->Current(&p), results::kOk);
      wstring_t name;
      EXPECT_EQ(p->GetName(&name), results::kOk);
      names.emplace_back(name.view());
      std::uint64_t time = 0;
      times.push_back(p->GetProfileTime(&time));
      if (name == u"alice") {
        EXPECT_NE(time, 0u);
      }
      p->Release();
    }
    // The profile list is sorted by the identifiers' texts.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"root", u"alice", u"bob"}));
    EXPECT_EQ(times, (std::vector<result_t>{results::kPathNotFound, results::kOk,
                                            results::kFileNotFound}));
    EXPECT_EQ(profiles->Current(&p), results::kInvalidState) << "after the end";
    EXPECT_EQ(profiles->MoveNext(), results::kFalse);
    ASSERT_EQ(profiles->Reset(), results::kOk);
    EXPECT_EQ(profiles->MoveNext(), results::kOk);
  }
  EXPECT_EQ(locator.allocator.live_blocks(), factory_blocks);
}

TEST_F(ProfileEnumeratorTest, TheServedProfileListIsReadOnly) {
  if (!testing::RunUnderNssWrapper(kAccounts)) return;
  using namespace platform;
  RegistryKey list = kNullRegistryKey;
  ASSERT_EQ(RegOpenKeyExA(kHkeyLocalMachine,
                          "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
                          kKeyAllAccess, &list),
            0u);
  RegistryKeyInfo info;
  ASSERT_EQ(RegQueryInfoKeyA(list, &info), 0u);
  EXPECT_EQ(info.sub_keys, 3u);
  RegistryKey created = kNullRegistryKey;
  EXPECT_EQ(RegCreateKeyExA(list, "S-1-5-21-9", kKeyAllAccess, &created, nullptr), 5u);
  const std::uint8_t data[] = {1};
  EXPECT_EQ(RegSetValueExA(list, "x", kRegBinary, data, 1), 5u);
  EXPECT_EQ(RegDeleteKeyA(list, "S-1-22-1-0"), 5u);
  char name[64];
  std::uint32_t size = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(list, 1, name, &size), 0u);
  EXPECT_STREQ(name, "S-1-22-1-1001");
  RegCloseKey(list);
  EXPECT_FALSE(fs::exists(registry_dir_ / "HKEY_LOCAL_MACHINE.reg")) << "nothing was written";
}

// A profile's directory reads as text whichever way it is asked for: as
// a wide or a narrow string, and untyped.
TEST_F(ProfileEnumeratorTest, TheProfileDirectoryReadsAsText) {
  if (!testing::RunUnderNssWrapper(kAccounts)) return;
  RegistryLocator locator;
  InterfacePtr<data_storage::IRegistryStorageFactory> factory;
  void* raw = nullptr;
  ASSERT_EQ(locator.GetInterface(data_storage::IRegistryStorageFactory::kIid, 0, &raw),
            results::kOk);
  factory = InterfacePtr<data_storage::IRegistryStorageFactory>::Adopt(
      static_cast<data_storage::IRegistryStorageFactory*>(raw));
  InterfacePtr<data_storage::IStorageNode> machine, list, alice;
  ASSERT_EQ(factory->Open("HKLM", machine.Out(), false), results::kOk);
  ASSERT_EQ(
      machine->GetNode("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", list.Out()),
      results::kOk);
  ASSERT_EQ(list->GetNode("S-1-22-1-1001", alice.Out()), results::kOk);
  const std::string home = testing::NssRoot() + "/home/alice";

  Variant wide = Variant::Of<variant_tags::kWideString>(wstring_t());
  ASSERT_EQ(alice->GetValue("ProfileImagePath", &wide, nullptr), results::kOk);
  ASSERT_EQ(wide.tag(), variant_tags::kWideString);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(wide.Value<variant_tags::kWideString>()->view())),
            home);
  Variant narrow = Variant::Of<variant_tags::kString>(string_t());
  ASSERT_EQ(alice->GetValue("ProfileImagePath", &narrow, nullptr), results::kOk);
  EXPECT_EQ(std::string(narrow.Value<variant_tags::kString>()->view()), home);
  Variant untyped;
  ASSERT_EQ(alice->GetValue("ProfileImagePath", &untyped, nullptr), results::kOk);
  ASSERT_EQ(untyped.tag(), variant_tags::kWideString);
  EXPECT_EQ(std::u16string(untyped.Value<variant_tags::kWideString>()->view()),
            std::u16string(wide.Value<variant_tags::kWideString>()->view()));
}

TEST_F(ProfileEnumeratorTest, WithoutTheRegistryStorageCreationFails) {
  RegistryLocator locator;
  locator.serve_registry = false;
  ProfileEnumerator* raw = nullptr;
  EXPECT_EQ(CreateObject(&locator, &raw), results::kNoInterface);
  EXPECT_EQ(raw, nullptr);
  bool traced = false;
  for (const auto& line : locator.tracer.lines())
    traced |= line.text.rfind("Failed to construct object; result = ", 0) == 0;
  EXPECT_TRUE(traced);
}

TEST(PrincipalsGetterTest, ServesBothClassesAndNothingElse) {
  IObjectFactory* principals = nullptr;
  IObjectFactory* profiles = nullptr;
  IObjectFactory* other = reinterpret_cast<IObjectFactory*>(0x1);
  EXPECT_EQ(GetPrincipalsFactory(nullptr, 0xf294e839, &principals), results::kOk);
  EXPECT_EQ(GetPrincipalsFactory(nullptr, 0xf897565b, &profiles), results::kOk);
  EXPECT_NE(principals, profiles);
  EXPECT_EQ(GetPrincipalsFactory(nullptr, 0x87fb2816, &other), results::kNotImplemented);
  EXPECT_EQ(other, nullptr);
  zun::testing::TestLocator locator;
  void* raw = nullptr;
  ASSERT_EQ(principals->CreateInstance(&locator, IPrincipalEnumerator::kIid, &raw), results::kOk);
  static_cast<IPrincipalEnumerator*>(raw)->Release();
  EXPECT_EQ(locator.outstanding(), 0u);
}

}  // namespace
}  // namespace zun::system_info
