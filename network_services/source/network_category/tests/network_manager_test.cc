// The network category component against a NetworkManager stand-in on a
// bus of the test's own: wireless networks, connect and disconnect events,
// categories from connection zones and the home group's registry keys, and
// a zone change delivered to the category subscribers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network_services/source/network_category/tests/nm_mock_support.h"
#include "network_services/source/network_category/wlan_info_provider.h"
#include "platform/debug_output/debug_output.h"
#include "platform/netlist/nm_readers.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_location.h"
#include "zun/rtl/object.h"
#include "zun/rtl/testing/test_services.h"

namespace zun::network_services::network_category {
namespace {

using testing::NmMockBus;
using zun::testing::TestLocator;

Guid AdapterOf(const char* address) {
  std::uint8_t bytes[6];
  EXPECT_TRUE(platform::ParseHardwareAddress(address, bytes)) << address;
  return platform::AdapterIdOf(bytes);
}

// Takes the length explicitly, so SSIDs holding zero bytes compare in full.
std::string Bytes(const std::uint8_t* data, std::uint32_t length) {
  return std::string(reinterpret_cast<const char*>(data), length);
}

// Records what it is told, and waits a bounded time for more. Counted: a
// delivery that took the subscriber list just before Unsubscribe may still
// hold it afterwards.
template <class Derived, class I, class Record>
class Recorder : public zun::HeapObject<Derived, I> {
 public:
  // Returns a copy made under the lock, so a test can inspect it while further deliveries arrive
  // on another thread.
  std::vector<Record> seen() const {
    std::lock_guard guard(lock_);
    return seen_;
  }
  // `count` is the total since the recorder was made, not the number of new records: after
  // WaitFor(1), the next event is awaited with WaitFor(2). Records that came before the call count
  // too, because the predicate is checked before the first wait. Returns false when `ms` runs out.
  bool WaitFor(std::size_t count, int ms = 10000) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(ms), [&] { return seen_.size() >= count; });
  }

 protected:
  void Add(const Record& record) {
    std::lock_guard guard(lock_);
    seen_.push_back(record);
    changed_.notify_all();
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Record> seen_;
};

struct WlanRecorder final : Recorder<WlanRecorder, IWlanEventSubscriber, WlanNetworkRecord> {
  result_t OnWlanEvent(const WlanNetworkRecord* record) override {
    Add(*record);
    return 0;
  }
};

struct CategoryRecorder final : Recorder<CategoryRecorder, INetworkCategorySubscriber, NetworkCategoryRecord> {
  result_t OnNetworkCategory(const NetworkCategoryRecord* record) override {
    Add(*record);
    return 0;
  }
};

// The layer's debug-output lines, while one test runs.
std::mutex g_debug_lock;
// Global because the sink is a plain function without a context argument. Guarded by g_debug_lock;
// null while no test collects, and lines are then dropped.
std::vector<std::string>* g_debug_lines = nullptr;
void CollectDebugLine(const char* text) {
  std::lock_guard guard(g_debug_lock);
  if (g_debug_lines) g_debug_lines->push_back(text);
}

// The bus must run before the provider is created, since Start sets the address under which the
// provider finds the system bus. That is why Provider creates the component on first use and not
// in SetUp. TearDown releases it while the bus is still up; bus_ is declared first and so is
// destroyed last.
class NetworkManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why_not;
    // The skip returns from SetUp at once, but TearDown still runs and has to cope with a fixture
    // that is only partly set up.
    if (!bus_.Start(why_not)) GTEST_SKIP() << why_not;
    {
      std::lock_guard guard(g_debug_lock);
      g_debug_lines = &debug_lines_;
    }
    previous_sink_ = platform::SetDebugOutputSink(&CollectDebugLine);
    UseRegistry("empty");
  }
  void TearDown() override {
    // Released before the sink is put back, so debug lines written while the component shuts down
    // are still collected.
    if (provider_) provider_->Release();
    provider_ = nullptr;
    // Both are null after a skipped SetUp, and the sink is then left alone. previous_sink_ alone
    // would not tell, because it is also null when no sink was installed before.
    if (previous_sink_ || g_debug_lines) {
      platform::SetDebugOutputSink(previous_sink_);
      std::lock_guard guard(g_debug_lock);
      // Cleared under the lock because debug_lines_ dies with the fixture; a later call of
      // CollectDebugLine then finds null and not a dead vector.
      g_debug_lines = nullptr;
    }
    platform::SetRegistryDirectory(nullptr);
  }

  // A registry of its own below the bus's directory, one per name.
  void UseRegistry(const std::string& name) {
    // Lies inside the bus's directory, so bus_ must have been started, and stopping the bus
    // deletes the registry with it.
    const std::string dir = bus_.directory() + "/registry-" + name;
    std::filesystem::create_directories(dir);
    ASSERT_EQ(platform::SetRegistryDirectory(dir.c_str()), 0u);
  }
  // Makes a key without values. With kLocationsKey this gives the state in which the locations
  // exist but the Home key below them does not.
  void CreateKey(const char* path) {
    platform::RegistryKey key{};
    ASSERT_EQ(platform::RegCreateKeyExA(platform::kHkeyLocalMachine, path,
                                        platform::kKeyAllAccess | platform::kKeyWow64_64Key, &key, nullptr),
              0u);
    platform::RegCloseKey(key);
  }
  // The value's name carries the network id as text in braces; its data is the number 1 as a
  // little-endian DWORD. Creating the Home key also creates the locations key above it.
  void SetHomeValue(const std::u16string& name) {
    platform::RegistryKey key{};
    ASSERT_EQ(platform::RegCreateKeyExA(platform::kHkeyLocalMachine, kHomeKey,
                                        platform::kKeyAllAccess | platform::kKeyWow64_64Key, &key, nullptr),
              0u);
    const std::uint8_t one[4] = {1, 0, 0, 0};
    EXPECT_EQ(platform::RegSetValueExW(key, name.c_str(), platform::kRegDword, one, 4), 0u);
    platform::RegCloseKey(key);
  }

  // Creates the component on the first call and afterwards queries the same object for other
  // interfaces. The result is borrowed: it stays valid only while provider_ holds its reference,
  // so it must not be released by the caller or used after provider_ has been.
  template <class I>
  I* Provider() {
    if (!provider_) {
      IObjectFactory* factory = nullptr;
      EXPECT_EQ(GetNetworkCategoryFactory(class_ids::kNetworkCategoryProvider, &factory), 0);
      void* out = nullptr;
      EXPECT_EQ(factory->CreateInstance(&locator_, IWlanInfoProvider::kIid, &out), 0) << locator_.tracer.Dump();
      provider_ = static_cast<IWlanInfoProvider*>(out);
    }
    I* typed = nullptr;
    EXPECT_EQ(provider_->QueryInterface(I::kIid, reinterpret_cast<void**>(&typed)), 0);
    typed->Release();  // provider_ keeps the object
    return typed;
  }

  // `mask` selects by state value: bit 1 takes the networks in state 1, bit 2 the connected ones
  // in state 2, so 3 gives both and 0 gives none.
  std::vector<WlanNetworkRecord> Networks(std::uint32_t mask) {
    PodVector<WlanNetworkRecord> networks;
    EXPECT_EQ(Provider<IWlanInfoProvider>()->GetWlanNetworks(mask, &networks), 0);
    return std::vector<WlanNetworkRecord>(networks.begin(), networks.end());
  }

  // Returns what the script printed. The script has ended by then, but the signals it caused may
  // still be on their way to the component, so tests wait for an event or a trace line before they
  // check the effect.
  std::string Run(const std::string& code) {
    std::string out;
    EXPECT_TRUE(bus_.Run(code, &out));
    return out;
  }

  // Waits at most ten seconds for a trace line holding `text`.
  bool WaitForLine(const char* text) {
    for (int i = 0; i < 500 && !locator_.tracer.Holds(text); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asked once more after the loop, so a line that arrives during the last sleep still counts.
    return locator_.tracer.Holds(text);
  }

  bool DebugHolds(const std::string& text) {
    std::lock_guard guard(g_debug_lock);
    for (const std::string& line : debug_lines_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // The parent of kHomeKey. The two are separate because a missing parent and a missing Home key
  // lead to different results in the category test.
  static constexpr const char* kLocationsKey =
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\HomeGroup\\NetworkLocations";
  static constexpr const char* kHomeKey =
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\HomeGroup\\NetworkLocations\\Home";

  NmMockBus bus_;
  TestLocator locator_;
  IWlanInfoProvider* provider_ = nullptr;
  std::vector<std::string> debug_lines_;
  platform::DebugOutputSink previous_sink_ = nullptr;
};

// Two devices; an access point named `name` with `ssid` (a Python bytes
// literal) and the given flags on device d (0 or 1).
constexpr const char* kTwoDevices = R"(
d = [nm.AddWiFiDevice('wlan0', 'wlan0', 30), nm.AddWiFiDevice('wlan1', 'wlan1', 30)]
nm.SetProperty(d[1], WIFI, 'PermHwAddress', dbus.String('02:00:00:00:00:02'))
def ap(dev, name, ssid, bssid, flags=0, wpa=0, rsn=0):
  path = nm.AddAccessPoint(d[dev], name, '', bssid, 2, 2412, 54000, 80, 0)
  nm.SetProperty(path, AP, 'Ssid', dbus.ByteArray(ssid))
  for prop, value in (('Flags', flags), ('WpaFlags', wpa), ('RsnFlags', rsn)):
    nm.SetProperty(path, AP, prop, dbus.UInt32(value))
  return path
def connect(dev, path):
  mock(d[dev]).AddProperty(WIFI, 'ActiveAccessPoint', dbus.ObjectPath(path))
)";

// All three access points share one SSID and only a1 is active, on wlan1. The merged record must
// therefore take its BSSID (ending in 02) and its interface id from a1 and wlan1, although wlan0
// reports the same SSID from a0.
TEST_F(NetworkManagerTest, OneRecordPerSsidWithTheConnectedDevicesBssid) {
  Run(std::string(kTwoDevices) + R"(
ap(0, 'a0', b'Shared', '00:11:22:33:44:01', rsn=0x108)
connect(1, ap(1, 'a1', b'Shared', '00:11:22:33:44:02', rsn=0x108))
ap(1, 'a2', b'Shared', '00:11:22:33:44:03', rsn=0x108)
)");
  const std::vector<WlanNetworkRecord> all = Networks(3);
  ASSERT_EQ(all.size(), 1u) << locator_.tracer.Dump();
  EXPECT_EQ(all[0].state, 2u);
  EXPECT_EQ(Bytes(all[0].ssid, all[0].ssidLength), "Shared");
  EXPECT_TRUE(IsEqualGuid(all[0].interfaceId, AdapterOf("02:00:00:00:00:02")));
  ASSERT_EQ(all[0].bssidLength, 6u);
  EXPECT_EQ(Bytes(all[0].bssid, 6), Bytes((const std::uint8_t*)"\x00\x11\x22\x33\x44\x02", 6));
  EXPECT_EQ(all[0].auth, 5u);    // RSNA-PSK
  EXPECT_EQ(all[0].cipher, 3u);  // CCMP
  EXPECT_TRUE(locator_.tracer.Holds("Found duplicated SSID, updated"));
  EXPECT_TRUE(locator_.tracer.Holds("bssid count:2"));
}

// As signed bytes, 0x80 is -128, 0x00 is 0 and 0x41 is 65, so the order is the empty SSID, 80, 00
// FF, 41. An unsigned comparison would put 0x80 last.
TEST_F(NetworkManagerTest, OrdersSsidsAsSignedBytesAndWritesThemPrintably) {
  Run(std::string(kTwoDevices) + R"(
ap(0, 'a0', b'\x41', '00:11:22:33:44:01')
ap(0, 'a1', b'\x80', '00:11:22:33:44:02')
ap(1, 'a2', b'', '00:11:22:33:44:03')
ap(1, 'a3', b'\x00\xff', '00:11:22:33:44:04')
)");
  const std::vector<WlanNetworkRecord> all = Networks(3);
  std::vector<std::string> ssids;
  for (const WlanNetworkRecord& r : all) ssids.push_back(Bytes(r.ssid, r.ssidLength));
  // The zero byte needs the explicit length 2; a plain literal would end there and give an empty
  // string.
  EXPECT_EQ(ssids, (std::vector<std::string>{"", "\x80", std::string("\x00\xff", 2), "\x41"}))
      << locator_.tracer.Dump();
  // The comma belongs to the check: it shows that the SSID text ends after the last expected byte.
  EXPECT_TRUE(locator_.tracer.Holds("ssid:\\x00\\xFF,")) << locator_.tracer.Dump();
  EXPECT_TRUE(locator_.tracer.Holds("ssid:\\x80,"));
}

// Tests both sides of the limit: 33 bytes are skipped, 32 are kept whole. The skipped one does not
// fail the call, and it is reported through debug output, not the tracer.
TEST_F(NetworkManagerTest, SkipsAnAccessPointWithAnSsidOver32Bytes) {
  Run(std::string(kTwoDevices) + R"(
ap(0, 'a0', b'x' * 33, '00:11:22:33:44:01')
ap(0, 'a1', b'y' * 32, '00:11:22:33:44:02')
)");
  const std::vector<WlanNetworkRecord> all = Networks(3);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(Bytes(all[0].ssid, all[0].ssidLength), std::string(32, 'y'));
  EXPECT_TRUE(DebugHolds("skipped access point with an SSID over 32 bytes: "
                         "/org/freedesktop/NetworkManager/AccessPoint/a0"));
}

// The flag words combine a key management bit with a cipher bit, as the SSIDs spell out: 0x104 is
// PSK (0x100) with TKIP (0x4), 0x208 is EAP (0x200) with CCMP (0x8). WEP shows as flags 0x1 with
// neither word set and gives auth 0 like an open network, but cipher 5. The access point a8 has
// both words, and RSN wins: it gives 5 and 3, not the 3 and 2 of its WPA word.
TEST_F(NetworkManagerTest, MapsSecurityAndFiltersByState) {
  Run(std::string(kTwoDevices) + R"(
ap(0, 'a0', b'open', '00:11:22:33:44:00')
ap(0, 'a1', b'wep', '00:11:22:33:44:01', flags=0x1)
ap(0, 'a2', b'wpa-psk-tkip', '00:11:22:33:44:02', flags=0x1, wpa=0x104)
ap(0, 'a3', b'wpa-eap-ccmp', '00:11:22:33:44:03', flags=0x1, wpa=0x208)
ap(0, 'a4', b'wpa-psk-wep40', '00:11:22:33:44:04', flags=0x1, wpa=0x101)
ap(0, 'a5', b'wpa-psk-wep104', '00:11:22:33:44:05', flags=0x1, wpa=0x102)
ap(0, 'a6', b'rsn-eap-ccmp', '00:11:22:33:44:06', flags=0x1, rsn=0x208)
ap(0, 'a7', b'rsn-sae-ccmp', '00:11:22:33:44:07', flags=0x1, rsn=0x408)
connect(0, ap(0, 'a8', b'rsn-psk-ccmp', '00:11:22:33:44:08', flags=0x1, wpa=0x104, rsn=0x108))
)");
  // Listed in the order of the sorted SSIDs, not that of the access points above, because the loop
  // compares index by index. A new case has to go in at its sorted place.
  const struct {
    const char* ssid;
    std::uint32_t auth, cipher;
  } kCases[] = {{"open", 0, 0},          {"rsn-eap-ccmp", 4, 3},  {"rsn-psk-ccmp", 5, 3},
                {"rsn-sae-ccmp", 6, 3},  {"wep", 0, 5},           {"wpa-eap-ccmp", 2, 3},
                {"wpa-psk-tkip", 3, 2},  {"wpa-psk-wep104", 3, 4}, {"wpa-psk-wep40", 3, 1}};
  const std::vector<WlanNetworkRecord> all = Networks(3);
  ASSERT_EQ(all.size(), std::size(kCases)) << locator_.tracer.Dump();
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(Bytes(all[i].ssid, all[i].ssidLength), kCases[i].ssid);
    EXPECT_EQ(all[i].auth, kCases[i].auth) << kCases[i].ssid;
    EXPECT_EQ(all[i].cipher, kCases[i].cipher) << kCases[i].ssid;
    EXPECT_EQ(all[i].state, std::string(kCases[i].ssid) == "rsn-psk-ccmp" ? 2u : 1u);
  }
  EXPECT_EQ(Networks(0).size(), 0u);
  // Only the access point a8 is connected, so state 1 covers all the others and state 2 just that
  // one.
  EXPECT_EQ(Networks(1).size(), all.size() - 1);
  const std::vector<WlanNetworkRecord> connected = Networks(2);
  ASSERT_EQ(connected.size(), 1u);
  EXPECT_EQ(Bytes(connected[0].ssid, connected[0].ssidLength), "rsn-psk-ccmp");
}

// The active access point is set before the device's state changes, so the connect event can take
// its BSSID and security from it. The subscription also has to come first, as the test counts on
// hearing that change.
TEST_F(NetworkManagerTest, DeliversConnectAndDisconnectEvents) {
  Run(std::string(kTwoDevices) + R"(
connect(0, ap(0, 'a0', b'Cafe', '00:11:22:33:44:01', flags=0x1, rsn=0x108))
)");
  auto events = InterfacePtr<WlanRecorder>::Adopt(new WlanRecorder);
  ASSERT_EQ(Provider<IWlanEventNotifier>()->Subscribe(events.get()), 0);
  Run("nm.SetDeviceActive('/org/freedesktop/NetworkManager/Devices/wlan0', '/')");
  ASSERT_TRUE(events->WaitFor(1)) << locator_.tracer.Dump();
  // A failed activation (reason 53) is no event, only a line.
  Run("mock('/org/freedesktop/NetworkManager/Devices/wlan0').EmitSignal(DEV, 'StateChanged', 'uuu', "
      "[dbus.UInt32(120), dbus.UInt32(100), dbus.UInt32(53)])");
  // Waiting here makes sure the failure has been handled before the disconnect is sent. The final
  // count of two records then proves that it delivered none.
  EXPECT_TRUE(WaitForLine("WLAN connection failed"));
  Run("nm.SetDeviceDisconnected('/org/freedesktop/NetworkManager/Devices/wlan0')");
  ASSERT_TRUE(events->WaitFor(2)) << locator_.tracer.Dump();
  const std::vector<WlanNetworkRecord> seen = events->seen();
  EXPECT_EQ(seen[0].state, 2u);
  EXPECT_EQ(Bytes(seen[0].ssid, seen[0].ssidLength), "Cafe");
  EXPECT_EQ(seen[0].bssidLength, 6u);
  EXPECT_EQ(seen[0].auth, 5u);
  EXPECT_TRUE(IsEqualGuid(seen[0].interfaceId, AdapterOf("11:22:33:44:55:66")));
  EXPECT_EQ(seen[1].state, 1u);
  EXPECT_EQ(Bytes(seen[1].ssid, seen[1].ssidLength), "Cafe");
  // The disconnect record still names the network but has no BSSID. Its auth and cipher are
  // 0xFFFFFFFF, which differs from the 0 that stands for an open network.
  EXPECT_EQ(seen[1].bssidLength, 0u);
  EXPECT_EQ(seen[1].auth, 0xFFFFFFFFu);
  EXPECT_EQ(seen[1].cipher, 0xFFFFFFFFu);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(locator_.tracer.Holds("WLAN connected: Cafe"));
  EXPECT_EQ(Provider<IWlanEventNotifier>()->Unsubscribe(events.get()), 0);
}

// A wired connection named `Office` in `zone` on eth0, active; prints the
// connection's UUID.
std::string WiredConnection(const std::string& zone) {
  // `zone` is spliced between the quotes of a Python string, so it must be plain text without
  // quotes; an empty one gives an empty zone. The UUID is new on each run, so tests read it from
  // the printed output.
  return R"(
import uuid
conn = settings.AddConnection({'connection': {'id': 'Office', 'uuid': str(uuid.uuid4()),
                                              'type': '802-3-ethernet', 'zone': ')" +
         zone + R"('}})
eth = nm.AddEthernetDevice('eth0', 'eth0', 100)
nm.AddActiveConnection([eth], conn, '/', 'a0', 2)
print(bus.get_object(NM, conn).GetSettings(dbus_interface=CONN)['connection']['uuid'])
)";
}

// Public and empty zones give 1 and work gives 3 without the home group. The other zones depend on
// the registry: with no locations key, or with the network's id under Home, the result is 2; with
// a Home key that lacks the id it is 3; with the locations key but no Home key the lookup fails.
TEST_F(NetworkManagerTest, CategoriesFromZonesAndTheHomeGroup) {
  const struct {
    const char* zone;
    const char* registry;  // "none", "home without the id", "home with the id", "no home"
    result_t result;
    NetworkCategory category;
  } kCases[] = {
      {"public", "none", 0, 1},
      {"", "none", 0, 1},
      {"work", "no home", 0, 3},  // domain: no registry read
      {"home", "none", 0, 2},
      {"trusted", "home without the id", 0, 3},
      {"internal", "home with the id", 0, 2},
      {"home", "no home", static_cast<result_t>(0x80010102), 0},
  };
  int step = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.zone) + " / " + c.registry);
    // The first case uses the bus that SetUp started. The increment also makes `step` 1 to 7
    // below, which gives each case its own registry name.
    if (step++) {
      // A fresh stand-in for each case.
      if (provider_) provider_->Release();
      // Null makes the next Provider call create a new component, which connects to the new bus.
      provider_ = nullptr;
      bus_.Stop();
      std::string why_not;
      ASSERT_TRUE(bus_.Start(why_not)) << why_not;
    }
    const std::string uuid = Run(WiredConnection(c.zone));
    Guid id{};
    ASSERT_TRUE(platform::ParseUuid(uuid, id)) << uuid;
    char16_t id_text[39];
    // 39 is 38 characters, braces and hyphens included, and the terminator, which the returned
    // count includes.
    ASSERT_EQ(platform::StringFromGUID2(id, id_text, 39), 39);
    UseRegistry(std::to_string(step));
    const std::string registry = c.registry;
    if (registry == "no home") CreateKey(kLocationsKey);
    if (registry == "home without the id") SetHomeValue(u"{00000000-0000-0000-0000-000000000000}");
    // Possible only here, after the script has run, because the id is the UUID it has just
    // generated.
    if (registry == "home with the id") SetHomeValue(id_text);

    auto* categories = Provider<INetworkCategoryProvider>();
    NetworkCategory category = 99;
    EXPECT_EQ(categories->GetCategoryByName(wstring_t(u"Office"), &category), c.result)
        << locator_.tracer.Dump();
    // In the failing case this expects 0 where 99 stood: a registry failure resets the output,
    // while kNotFound leaves it as it was.
    EXPECT_EQ(category, c.category);
    // Set again so that the lookup by adapter has to write the value itself and cannot pass on the
    // first lookup's result.
    category = 99;
    EXPECT_EQ(categories->GetCategoryByAdapterId(AdapterOf("78:DD:08:D2:3D:43"), &category), c.result);
    EXPECT_EQ(category, c.category);
    if (c.result != 0) {
      // The trace prints the result as a signed number: 0x80010102 is 2147549442 unsigned, and
      // minus 2^32 that is -2147417854.
      EXPECT_TRUE(locator_.tracer.Holds("Cannot get network category: -2147417854"));
    }
    // The connection is called Office, so this shows that names are matched case-sensitively.
    EXPECT_EQ(categories->GetCategoryByName(wstring_t(u"office"), &category), results::kNotFound);
  }
}

// The connection is already active as public when the test subscribes, so the change of zone is
// what it waits for. Category 3 shows that the new zone was read; public would have given 1.
TEST_F(NetworkManagerTest, ZoneChangeDeliversARecord) {
  const std::string uuid = Run(WiredConnection("public"));
  Guid id{};
  ASSERT_TRUE(platform::ParseUuid(uuid, id)) << uuid;
  auto records = InterfacePtr<CategoryRecorder>::Adopt(new CategoryRecorder);
  ASSERT_EQ(Provider<INetworkCategoryNotifier>()->Subscribe(records.get()), 0) << locator_.tracer.Dump();
  Run(R"(
conn = settings.ListConnections()[0]
bus.get_object(NM, conn).Update({'connection': {'zone': 'work'}}, dbus_interface=CONN)
)");
  ASSERT_TRUE(records->WaitFor(1)) << locator_.tracer.Dump();
  const NetworkCategoryRecord record = records->seen()[0];
  EXPECT_TRUE(IsEqualGuid(record.networkId, id));
  EXPECT_TRUE(IsEqualGuid(record.adapterId, AdapterOf("78:DD:08:D2:3D:43")));
  EXPECT_EQ(record.category, 3u);
  EXPECT_TRUE(locator_.tracer.Holds("NetworkCategoryListener::NetworkConnectivityChanged: "));
  EXPECT_EQ(Provider<INetworkCategoryNotifier>()->Unsubscribe(records.get()), 0);
}

// Active connections that come, reach "activated" with an IPv4
// configuration, and go: the listener hears each; the activation delivers
// the connection's record.
TEST_F(NetworkManagerTest, ActiveConnectionEventsReachTheListener) {
  // Subscribed before the connection exists, unlike in the test above, so that its arrival is
  // heard as well.
  auto records = InterfacePtr<CategoryRecorder>::Adopt(new CategoryRecorder);
  ASSERT_EQ(Provider<INetworkCategoryNotifier>()->Subscribe(records.get()), 0) << locator_.tracer.Dump();
  const std::string uuid = Run(WiredConnection("work"));
  Guid id{};
  ASSERT_TRUE(platform::ParseUuid(uuid, id)) << uuid;
  // Waits until the listener has heard of the connection before the next step activates it, so the
  // two events cannot run together.
  EXPECT_TRUE(WaitForLine("NetworkCategoryListener::NetworkAdded: ")) << locator_.tracer.Dump();
  // Ip4Config is added before State is set, so the configuration is already there when the
  // activation is announced.
  Run(R"(
active = '/org/freedesktop/NetworkManager/ActiveConnection/a0'
mock(active).AddProperty(NM + '.Connection.Active', 'Ip4Config', dbus.ObjectPath('/org/freedesktop/NetworkManager/IP4Config/1'))
nm.SetProperty(active, NM + '.Connection.Active', 'State', dbus.UInt32(2))
)");
  ASSERT_TRUE(records->WaitFor(1)) << locator_.tracer.Dump();
  EXPECT_TRUE(locator_.tracer.Holds(", newConnectivity = 32"));
  const NetworkCategoryRecord record = records->seen()[0];
  EXPECT_TRUE(IsEqualGuid(record.networkId, id));
  EXPECT_EQ(record.category, 3u);
  Run("nm.RemoveActiveConnection('/org/freedesktop/NetworkManager/Devices/eth0', "
      "'/org/freedesktop/NetworkManager/ActiveConnection/a0')");
  // Must be seen before Unsubscribe, while the listener is still expected to hear events.
  EXPECT_TRUE(WaitForLine("NetworkCategoryListener::NetworkDeleted: ")) << locator_.tracer.Dump();
  EXPECT_EQ(Provider<INetworkCategoryNotifier>()->Unsubscribe(records.get()), 0);
}

}  // namespace
}  // namespace zun::network_services::network_category
