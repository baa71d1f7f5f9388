// Network information: the network info provider (class 0x618fa0f7), which
// tells whether the machine has no network, a local network or the
// Internet and calls its subscribers when that changes, and the network
// category component (class 0xe9117943): the category of the connected
// networks, the wireless networks in reach and the wireless connect and
// disconnect events.
//
// Subscribers are called on the components' and the platform's threads,
// never under a lock of the component; a subscriber may subscribe or
// unsubscribe from inside its call (it takes effect from the next
// delivery). A record handed to a subscriber is valid only during the call.
#pragma once

#include <cstdint>

#include "zun/rtl/guid.h"
#include "zun/rtl/iobject.h"
#include "zun/rtl/pod_vector.h"
#include "zun/rtl/string.h"

namespace zun {

namespace class_ids {
inline constexpr clsid_t kNetworkInfoProvider = 0x618fa0f7;
inline constexpr clsid_t kNetworkCategoryProvider = 0xe9117943;
}  // namespace class_ids

// 0: no network; 1: a local network over IPv4 or IPv6; 3: the Internet.
using ConnectionStatus = std::uint32_t;
inline constexpr ConnectionStatus kNoConnection = 0;
inline constexpr ConnectionStatus kLocalNetwork = 1;
inline constexpr ConnectionStatus kInternet = 3;

struct INetworkInfoProvider : IObject {
  static constexpr iid_t kIid = 0xf36907d8;
  virtual result_t GetConnectionStatus(ConnectionStatus* status) = 0;
};

struct INetworkInfoSubscriber : IObject {
  static constexpr iid_t kIid = 0;
  // The result is ignored.
  virtual result_t OnConnectionStatusChanged(const ConnectionStatus* status) = 0;
};

struct INetworkInfoNotifier : IObject {
  static constexpr iid_t kIid = 0x73077b81;
  virtual result_t Subscribe(INetworkInfoSubscriber* subscriber) = 0;
  // 0x8000004c when it is not subscribed.
  virtual result_t Unsubscribe(INetworkInfoSubscriber* subscriber) = 0;
};

// 0 unknown, 1 public, 2 home, 3 work.
using NetworkCategory = std::uint32_t;
inline constexpr NetworkCategory kCategoryUnknown = 0;
inline constexpr NetworkCategory kCategoryPublic = 1;
inline constexpr NetworkCategory kCategoryHome = 2;
inline constexpr NetworkCategory kCategoryWork = 3;

struct NetworkCategoryRecord {
  Guid adapterId;
  Guid networkId;
  NetworkCategory category;
};

// WlanAuth: 0 open, 1 shared key, 2 WPA, 3 WPA-PSK, 4 RSNA, 5 RSNA-PSK,
// 6 other. WlanCipher: 0 none, 1 WEP-40, 2 TKIP, 3 CCMP, 4 WEP-104, 5 other.
struct WlanNetworkRecord {
  std::uint32_t state;  // 1 not connected (disconnected in an event), 2 connected
  std::uint32_t ssidLength;
  std::uint8_t ssid[32];
  std::uint32_t bssidLength;  // 6, or 0 without a BSSID
  std::uint8_t bssid[8];
  std::uint32_t auth;
  std::uint32_t cipher;
  Guid interfaceId;
};

struct IWlanInfoProvider : IObject {
  static constexpr iid_t kIid = 0x36ee6fad;
  // The networks whose state has a bit of `state_mask`, one per SSID; always
  // 0. Without the platform's WLAN service `networks` is left untouched.
  virtual result_t GetWlanNetworks(std::uint32_t state_mask,
                                   PodVector<WlanNetworkRecord>* networks) = 0;
};

struct INetworkCategoryProvider : IObject {
  static constexpr iid_t kIid = 0x23a10e5a;
  // Case-sensitive; 0x8000004c when no connected network has that name.
  virtual result_t GetCategoryByName(const wstring_t& name, NetworkCategory* category) = 0;
  virtual result_t GetCategoryByAdapterId(const Guid& adapter_id, NetworkCategory* category) = 0;
};

struct IWlanEventSubscriber : IObject {
  static constexpr iid_t kIid = 0;
  virtual result_t OnWlanEvent(const WlanNetworkRecord* record) = 0;
};

struct IWlanEventNotifier : IObject {
  static constexpr iid_t kIid = 0x34c630bf;
  virtual result_t Subscribe(IWlanEventSubscriber* subscriber) = 0;
  virtual result_t Unsubscribe(IWlanEventSubscriber* subscriber) = 0;
};

struct INetworkCategorySubscriber : IObject {
  static constexpr iid_t kIid = 0;
  virtual result_t OnNetworkCategory(const NetworkCategoryRecord* record) = 0;
};

struct INetworkCategoryNotifier : IObject {
  static constexpr iid_t kIid = 0x1564f779;
  // 0x80000042 while the category listener is not running.
  virtual result_t Subscribe(INetworkCategorySubscriber* subscriber) = 0;
  virtual result_t Unsubscribe(INetworkCategorySubscriber* subscriber) = 0;
};

}  // namespace zun
