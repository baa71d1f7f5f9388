// The network category component without NetworkManager (a system bus
// address that leads nowhere) and without its library, and the pieces of
// the WLAN information that need no platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "network_services/source/network_category/wlan_info_provider.h"
#include "network_services/source/network_category/wlan_networks.h"
#include "platform/dbus/sd_bus_binding_testing.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::network_services::network_category {
namespace {

using zun::testing::TestLocator;

// Value-initialises the record, so fields not set here, such as bssidLength and auth, are zero.
// The copy has no bound check, so `ssid` must fit the record's array.
WlanNetworkRecord Record(std::initializer_list<std::uint8_t> ssid, std::uint32_t state) {
  WlanNetworkRecord r{};
  r.state = state;
  r.ssidLength = static_cast<std::uint32_t>(ssid.size());
  std::copy(ssid.begin(), ssid.end(), r.ssid);
  return r;
}

// The mappings are not one to one: platform values 5 and 9 both give 6, and ciphers 3, 0x100 and
// 0x101 all give 5.
TEST(WlanNetworks, MapsThePlatformsAlgorithms) {
  const std::pair<std::uint32_t, std::uint32_t> kAuth[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 6}, {6, 4}, {7, 5}, {9, 6}};
  for (auto [platform, ours] : kAuth) EXPECT_EQ(WlanAuthOf(platform), ours) << platform;
  const std::pair<std::uint32_t, std::uint32_t> kCipher[] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 3}, {5, 4}, {0x100, 5}, {0x101, 5}};
  for (auto [platform, ours] : kCipher) EXPECT_EQ(WlanCipherOf(platform), ours) << platform;
}

// The set is kept sorted while records arrive in any order. A record whose SSID is already there
// replaces the old one only with a higher state: 2 over 1 updates, 1 over 1 or 1 over 2 is
// skipped.
TEST(WlanNetworks, KeepsOneRecordPerSsidInOrder) {
  std::vector<WlanNetworkRecord> set;
  EXPECT_EQ(MergeRecord(set, Record({0x41, 0x42}, 1)), Merge::kInserted);
  EXPECT_EQ(MergeRecord(set, Record({0x41}, 1)), Merge::kInserted);
  EXPECT_EQ(MergeRecord(set, Record({0x80}, 1)), Merge::kInserted);
  EXPECT_EQ(MergeRecord(set, Record({}, 1)), Merge::kInserted);
  EXPECT_EQ(MergeRecord(set, Record({}, 1)), Merge::kSkipped);
  EXPECT_EQ(MergeRecord(set, Record({0x41}, 2)), Merge::kUpdated);
  EXPECT_EQ(MergeRecord(set, Record({0x41}, 1)), Merge::kSkipped);
  ASSERT_EQ(set.size(), 4u);
  EXPECT_EQ(set[0].ssidLength, 0u);
  // Bytes compare as signed, so 0x80 (-128) comes before 0x41 (65); a shorter SSID comes before a
  // longer one that starts with it.
  EXPECT_EQ(set[1].ssid[0], 0x80);
  EXPECT_EQ(set[2].ssidLength, 1u);
  EXPECT_EQ(set[2].state, 2u);
  EXPECT_EQ(set[3].ssidLength, 2u);
}

// The backslash is escaped as well, so a literal backslash in an SSID cannot be mistaken for the
// start of an escape.
TEST(WlanNetworks, WritesSsidBytesPrintably) {
  const std::uint8_t ssid[] = {'n', 0x00, 0xFF, '\\', 'x'};
  EXPECT_EQ(SsidText(ssid, sizeof(ssid)), "n\\x00\\xFF\\x5Cx");
}

class NoNetworkManager : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    saved_ = old ? old : "";
    // Kept apart from saved_ so that TearDown can tell a variable that was set but empty from one
    // that was not set at all.
    had_ = old != nullptr;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zun-test-bus", 1);
  }
  void TearDown() override {
    if (had_) setenv("DBUS_SYSTEM_BUS_ADDRESS", saved_.c_str(), 1);
    else unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
  // The caller owns the returned reference and must release it. A failed creation leaves `out`
  // null, which the tests check before going on.
  template <class I>
  I* Create(TestLocator& locator) {
    IObjectFactory* factory = nullptr;
    EXPECT_EQ(GetNetworkCategoryFactory(class_ids::kNetworkCategoryProvider, &factory), 0);
    void* out = nullptr;
    EXPECT_EQ(factory->CreateInstance(&locator, I::kIid, &out), 0) << locator.tracer.Dump();
    return static_cast<I*>(out);
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(NoNetworkManager, AnswersWithoutNetworks) {
  TestLocator locator;
  auto* wlan = Create<IWlanInfoProvider>(locator);
  ASSERT_NE(wlan, nullptr);
  EXPECT_TRUE(locator.tracer.Holds("Unable to open WLAN service, error=1062"));
  PodVector<WlanNetworkRecord> networks;
  // Seeded with one record so that the empty vector below proves that the call cleared it.
  networks.push_back(Record({1}, 1));
  EXPECT_EQ(wlan->GetWlanNetworks(3, &networks), 0);
  EXPECT_TRUE(networks.empty());

  INetworkCategoryNotifier* notifier = nullptr;
  ASSERT_EQ(wlan->QueryInterface(INetworkCategoryNotifier::kIid, reinterpret_cast<void**>(&notifier)), 0);
  struct Sink : zun::testing::StackObject<INetworkCategorySubscriber> {
    result_t OnNetworkCategory(const NetworkCategoryRecord*) override { return 0; }
  } sink;
  EXPECT_EQ(notifier->Subscribe(&sink), results::kNotSupported);
  EXPECT_EQ(notifier->Unsubscribe(&sink), results::kNotSupported);
  notifier->Release();

  INetworkCategoryProvider* categories = nullptr;
  ASSERT_EQ(wlan->QueryInterface(INetworkCategoryProvider::kIid, reinterpret_cast<void**>(&categories)), 0);
  // A value no lookup gives: finding 99 again afterwards shows that kNotFound leaves the output
  // untouched.
  NetworkCategory category = 99;
  EXPECT_EQ(categories->GetCategoryByName(wstring_t(u"home"), &category), results::kNotFound);
  EXPECT_EQ(categories->GetCategoryByAdapterId(Guid{}, &category), results::kNotFound);
  EXPECT_EQ(category, 99u);
  categories->Release();
  wlan->Release();
  // Holds only once each reference taken by Create and QueryInterface above has been released.
  EXPECT_EQ(locator.allocator.live_blocks(), 0);
}

// Unlike a bus that cannot be reached, a missing library leaves the vector's old content in place
// and writes no trace line, though the result is 0 in both cases.
TEST_F(NoNetworkManager, WithoutTheLibraryLeavesTheVectorAlone) {
  platform::testing::ScopedEmptySdBusEntries no_library;
  TestLocator locator;
  auto* wlan = Create<IWlanInfoProvider>(locator);
  ASSERT_NE(wlan, nullptr);
  PodVector<WlanNetworkRecord> networks;
  networks.push_back(Record({1}, 1));
  EXPECT_EQ(wlan->GetWlanNetworks(3, &networks), 0);
  EXPECT_EQ(networks.size(), 1u);
  EXPECT_FALSE(locator.tracer.Holds("Unable to open WLAN service"));
  wlan->Release();
}

}  // namespace
}  // namespace zun::network_services::network_category
