// What the layer reads of NetworkManager's objects, from decoded value
// trees (platform/dbus/dbus_value.h): active connections, connection
// settings, devices' hardware addresses and access points. A tree of an
// unexpected shape reads as false and fills nothing the caller keeps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbus/dbus_value.h"
#include "zun/rtl/guid.h"

namespace zun::platform {

inline constexpr const char* kNmService = "org.freedesktop.NetworkManager";
inline constexpr const char* kNmPath = "/org/freedesktop/NetworkManager";
inline constexpr const char* kNmInterface = "org.freedesktop.NetworkManager";
inline constexpr const char* kNmActiveInterface = "org.freedesktop.NetworkManager.Connection.Active";
inline constexpr const char* kNmSettingsConnectionInterface =
    "org.freedesktop.NetworkManager.Settings.Connection";
inline constexpr const char* kNmDeviceInterface = "org.freedesktop.NetworkManager.Device";
inline constexpr const char* kNmWirelessInterface = "org.freedesktop.NetworkManager.Device.Wireless";
inline constexpr const char* kNmWiredInterface = "org.freedesktop.NetworkManager.Device.Wired";
inline constexpr const char* kNmAccessPointInterface = "org.freedesktop.NetworkManager.AccessPoint";

inline constexpr std::uint32_t kNmActiveStateActivated = 2;
inline constexpr std::uint32_t kNmDeviceTypeWifi = 2;
inline constexpr std::uint32_t kNmDeviceStateDisconnected = 30;
inline constexpr std::uint32_t kNmDeviceStateActivated = 100;
inline constexpr std::uint32_t kNmDeviceStateFailed = 120;

struct NmActiveConnection {
  std::string uuid;
  std::string id;
  std::string connection;  // the settings connection's path
  std::vector<std::string> devices;
  std::uint32_t state = 0;
  bool ip4 = false;  // an IPv4 configuration is there
  bool ip6 = false;
};
// From the a{sv} of the active connection's properties: Uuid, Connection
// and State are needed; Id, Devices, Ip4Config, Ip6Config are read when
// there.
bool ReadNmActiveConnection(const DbusValue& properties, NmActiveConnection& out);

struct NmConnectionSettings {
  std::string id;
  std::string zone;
};
// From GetSettings' a{sa{sv}}: the "connection" group's id and zone.
bool ReadNmConnectionSettings(const DbusValue& settings, NmConnectionSettings& out);

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" as a GUID whose braced form shows
// the same digits.
bool ParseUuid(std::string_view text, Guid& guid) noexcept;
// Six hexadecimal pairs separated by colons.
bool ParseHardwareAddress(std::string_view text, std::uint8_t (&address)[6]) noexcept;
Guid AdapterIdOf(const std::uint8_t (&address)[6]) noexcept;
// From a device's a{sv} (of its type's interface or of Device):
// PermHwAddress when it is a hardware address, else HwAddress.
bool ReadNmHardwareAddress(const DbusValue& properties, std::uint8_t (&address)[6]);

// The network category of a connection zone (kNetworkCategory* values).
std::uint32_t CategoryOfZone(std::string_view zone) noexcept;

struct NmAccessPoint {
  std::string ssid;  // at most 32 bytes
  std::uint8_t bssid[6] = {};
  std::uint32_t flags = 0;
  std::uint32_t wpa_flags = 0;
  std::uint32_t rsn_flags = 0;
};
enum class NmAccessPointRead { kOk, kBadShape, kSsidTooLong, kBadHardwareAddress };
NmAccessPointRead ReadNmAccessPoint(const DbusValue& properties, NmAccessPoint& out);

// The platform's DOT11_AUTH_ALGORITHM and DOT11_CIPHER_ALGORITHM of an
// access point.
std::uint32_t AuthAlgorithmOf(const NmAccessPoint& ap) noexcept;
std::uint32_t CipherAlgorithmOf(const NmAccessPoint& ap) noexcept;

}  // namespace zun::platform
