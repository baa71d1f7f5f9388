#include "platform/netlist/nm_readers.h"

#include <cstring>

#include "platform/netlist/network_list.h"

namespace zun::platform {
namespace {

int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `count` hexadecimal digits from `text` at `at`.
bool ReadHex(std::string_view text, std::size_t at, std::size_t count, std::uint64_t& value) noexcept {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int d = HexDigit(text[at + i]);
    if (d < 0) return false;
    value = value << 4 | static_cast<unsigned>(d);
  }
  return true;
}

// An object path that names an object ("/" names none).
bool IsObject(const DbusValue* value) {
  std::string path;
  return value && value->AsText(path) && path != "/";
}

}  // namespace

bool ReadNmActiveConnection(const DbusValue& properties, NmActiveConnection& out) {
  NmActiveConnection read;
  const DbusValue* uuid = properties.Member("Uuid");
  const DbusValue* connection = properties.Member("Connection");
  const DbusValue* state = properties.Member("State");
  if (!uuid || !uuid->AsText(read.uuid) || !connection || !connection->AsText(read.connection) ||
      !state || !state->AsU32(read.state))
    return false;
  if (const DbusValue* id = properties.Member("Id"); id && !id->AsText(read.id)) return false;
  if (const DbusValue* devices = properties.Member("Devices");
      devices && !devices->AsPaths(read.devices))
    return false;
  read.ip4 = IsObject(properties.Member("Ip4Config"));
  read.ip6 = IsObject(properties.Member("Ip6Config"));
  out = std::move(read);
  return true;
}

bool ReadNmConnectionSettings(const DbusValue& settings, NmConnectionSettings& out) {
  const DbusValue* group = settings.Member("connection");
  if (!group) return false;
  NmConnectionSettings read;
  if (const DbusValue* id = group->Member("id"); id && !id->AsText(read.id)) return false;
  if (const DbusValue* zone = group->Member("zone"); zone && !zone->AsText(read.zone)) return false;
  out = std::move(read);
  return true;
}

bool ParseUuid(std::string_view text, Guid& guid) noexcept {
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    return false;
  std::uint64_t v = 0;
  Guid g{};
  if (!ReadHex(text, 0, 8, v)) return false;
  g.data1 = static_cast<std::uint32_t>(v);
  if (!ReadHex(text, 9, 4, v)) return false;
  g.data2 = static_cast<std::uint16_t>(v);
  if (!ReadHex(text, 14, 4, v)) return false;
  g.data3 = static_cast<std::uint16_t>(v);
  static constexpr std::size_t kBytes[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, kBytes[i], 2, v)) return false;
    g.data4[i] = static_cast<std::uint8_t>(v);
  }
  guid = g;
  return true;
}

bool ParseHardwareAddress(std::string_view text, std::uint8_t (&address)[6]) noexcept {
  if (text.size() != 17) return false;
  std::uint8_t read[6];
  for (int i = 0; i < 6; ++i) {
    std::uint64_t v = 0;
    if (!ReadHex(text, i * 3u, 2, v)) return false;
    if (i < 5 && text[i * 3u + 2] != ':') return false;
    read[i] = static_cast<std::uint8_t>(v);
  }
  std::memcpy(address, read, 6);
  return true;
}

Guid AdapterIdOf(const std::uint8_t (&address)[6]) noexcept {
  std::uint8_t bytes[16];
  std::memcpy(bytes, kAdapterIdPrefix, 10);
  std::memcpy(bytes + 10, address, 6);
  Guid guid;
  std::memcpy(&guid, bytes, 16);
  return guid;
}

bool ReadNmHardwareAddress(const DbusValue& properties, std::uint8_t (&address)[6]) {
  for (const char* name : {"PermHwAddress", "HwAddress"}) {
    std::string text;
    const DbusValue* value = properties.Member(name);
    if (value && value->AsText(text) && ParseHardwareAddress(text, address)) return true;
  }
  return false;
}

std::uint32_t CategoryOfZone(std::string_view zone) noexcept {
  if (zone == "home" || zone == "internal" || zone == "trusted") return kNetworkCategoryPrivate;
  if (zone == "work") return kNetworkCategoryDomainAuthenticated;
  return kNetworkCategoryPublic;
}

NmAccessPointRead ReadNmAccessPoint(const DbusValue& properties, NmAccessPoint& out) {
  NmAccessPoint read;
  std::string hw;
  const DbusValue* ssid = properties.Member("Ssid");
  const DbusValue* address = properties.Member("HwAddress");
  if (!ssid || !ssid->AsBytes(read.ssid) || !address || !address->AsText(hw))
    return NmAccessPointRead::kBadShape;
  for (auto [name, field] : {std::pair{"Flags", &read.flags}, std::pair{"WpaFlags", &read.wpa_flags},
                             std::pair{"RsnFlags", &read.rsn_flags}}) {
    const DbusValue* value = properties.Member(name);
    if (value && !value->AsU32(*field)) return NmAccessPointRead::kBadShape;
  }
  if (read.ssid.size() > 32) return NmAccessPointRead::kSsidTooLong;
  if (!ParseHardwareAddress(hw, read.bssid)) return NmAccessPointRead::kBadHardwareAddress;
  out = std::move(read);
  return NmAccessPointRead::kOk;
}

namespace {
constexpr std::uint32_t kPairWep40 = 0x1, kPairWep104 = 0x2, kPairTkip = 0x4, kPairCcmp = 0x8;
constexpr std::uint32_t kKeyPsk = 0x100, kKeySae = 0x400;
constexpr std::uint32_t kApPrivacy = 0x1;
}  // namespace

std::uint32_t AuthAlgorithmOf(const NmAccessPoint& ap) noexcept {
  if (ap.rsn_flags) {
    if (ap.rsn_flags & kKeyPsk) return 7;   // RSNA-PSK
    if (ap.rsn_flags & kKeySae) return 9;   // WPA3-SAE
    return 6;                               // RSNA (802.1X)
  }
  if (ap.wpa_flags) return (ap.wpa_flags & kKeyPsk) ? 4 : 3;
  return 1;  // open
}

std::uint32_t CipherAlgorithmOf(const NmAccessPoint& ap) noexcept {
  const std::uint32_t security = ap.rsn_flags ? ap.rsn_flags : ap.wpa_flags;
  if (security & kPairCcmp) return 4;
  if (security & kPairTkip) return 2;
  if (security & kPairWep40) return 1;
  if (security & kPairWep104) return 5;
  if (!security && (ap.flags & kApPrivacy)) return 0x101;  // WEP, no WPA element
  return 0;
}

}  // namespace zun::platform
