// The WLAN API over NetworkManager: a client handle is a connection to the
// system bus, the interfaces are NetworkManager's Wi-Fi devices (the
// adapter id of platform/netlist, the interface name as description), the
// available networks a device's access points grouped by SSID (with the
// number of BSSIDs; connected when the device's ActiveAccessPoint has that
// SSID), the current connection the active access point's hardware address
// and security. Notifications come from the devices' StateChanged: to
// activated is code 10 with reason 0, to failed code 10 with the device's
// reason, from activated to disconnected code 21 with the last SSID.
//
// Every call answers a Win32 number; NetworkManager absent from the bus is
// 1062 at WlanOpenHandle. An access point whose SSID is longer than 32
// bytes or whose hardware address is not of 6 bytes is left out, with a
// line on the debug-output channel. Lists and data handed out go back
// through WlanFreeMemory.
#pragma once

#include <cstdint>

#include "zun/rtl/guid.h"

namespace zun::platform {

using WlanHandle = void*;

struct Dot11Ssid {
  std::uint32_t length;
  std::uint8_t ssid[32];
};

struct WlanInterfaceInfo {
  Guid interface_guid;
  char16_t description[256];
  std::uint32_t state;
};
struct WlanInterfaceInfoList {
  std::uint32_t number_of_items;
  std::uint32_t index;
  WlanInterfaceInfo items[1];
};

inline constexpr std::uint32_t kWlanAvailableNetworkConnected = 0x1;
struct WlanAvailableNetwork {
  char16_t profile_name[256];
  Dot11Ssid ssid;
  std::uint32_t bss_type;  // 1 infrastructure
  std::uint32_t number_of_bssids;
  std::uint32_t default_auth_algorithm;
  std::uint32_t default_cipher_algorithm;
  std::uint32_t flags;
};
struct WlanAvailableNetworkList {
  std::uint32_t number_of_items;
  std::uint32_t index;
  WlanAvailableNetwork network[1];
};

inline constexpr std::uint32_t kWlanIntfOpcodeCurrentConnection = 7;
struct WlanConnectionAttributes {
  std::uint32_t state;
  Dot11Ssid ssid;
  std::uint8_t bssid[6];
  std::uint32_t auth_algorithm;
  std::uint32_t cipher_algorithm;
};

inline constexpr std::uint32_t kWlanNotificationSourceNone = 0;
inline constexpr std::uint32_t kWlanNotificationSourceAcm = 8;
inline constexpr std::uint32_t kWlanNotificationSourceAll = 0xFFFF;
inline constexpr std::uint32_t kWlanNotificationAcmConnectionComplete = 10;
inline constexpr std::uint32_t kWlanNotificationAcmDisconnected = 21;
struct WlanNotificationData {
  std::uint32_t source;
  std::uint32_t code;
  Guid interface_guid;
  std::uint32_t data_size;
  void* data;
};
struct WlanConnectionNotificationData {
  Dot11Ssid ssid;
  std::uint32_t reason_code;
};

using WlanNotificationCallback = void (*)(WlanNotificationData* data, void* context);

std::uint32_t WlanOpenHandle(std::uint32_t client_version, void* reserved,
                             std::uint32_t* negotiated_version, WlanHandle* handle) noexcept;
std::uint32_t WlanCloseHandle(WlanHandle handle, void* reserved) noexcept;
// Source 0 with a null callback ends the notifications (waiting for one in
// progress on another thread).
std::uint32_t WlanRegisterNotification(WlanHandle handle, std::uint32_t sources,
                                       bool ignore_duplicate, WlanNotificationCallback callback,
                                       void* context, void* reserved,
                                       std::uint32_t* previous_sources) noexcept;
std::uint32_t WlanEnumInterfaces(WlanHandle handle, void* reserved,
                                 WlanInterfaceInfoList** list) noexcept;
std::uint32_t WlanGetAvailableNetworkList(WlanHandle handle, const Guid* interface_guid,
                                          std::uint32_t flags, void* reserved,
                                          WlanAvailableNetworkList** list) noexcept;
std::uint32_t WlanQueryInterface(WlanHandle handle, const Guid* interface_guid,
                                 std::uint32_t opcode, void* reserved, std::uint32_t* data_size,
                                 void** data, std::uint32_t* value_type) noexcept;
void WlanFreeMemory(void* memory) noexcept;

// The address of one of the seven functions above by name (the lookup of a
// loaded library); null with last error 127 for another name.
void* WlanProcAddress(const char* name) noexcept;

}  // namespace zun::platform
