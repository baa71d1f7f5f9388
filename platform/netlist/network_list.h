// The network list manager and the few calls of the platform's component
// model that its users make (CoInitializeEx, CoUninitialize,
// CoCreateInstance, StringFromGUID2), over rtnetlink and NetworkManager.
//
// Connectivity: a thread of this layer reads the kernel's link, address and
// route notifications and, after each batch, dumps links, addresses and
// routes (rtnetlink.h gives the value); a changed value goes to every
// advised INetworkListManagerEvents sink. GetConnectivity computes the same
// on the caller's thread. The thread runs while a sink is advised.
//
// Networks: NetworkManager's active connections on the system bus. A
// network's id is the connection UUID as a GUID, its name the connection's
// `id`, its category from `connection.zone` ("home", "internal", "trusted":
// private; "work": domain authenticated; anything else: public), its
// connections one per device of the active connection, whose adapter id is
// kAdapterIdPrefix followed by the device's permanent hardware address (else
// its current one). INetworkEvents sinks hear of active connections that
// reach "activated" (NetworkConnectivityChanged, 0x20/0x200 by their IPv4
// and IPv6 configuration), of a changed zone (NetworkPropertyChanged 0x10)
// and of active connections that come and go (NetworkAdded,
// NetworkDeleted). Without libsystemd or NetworkManager the manager still
// answers connectivity, but lists no network and its container has no
// INetworkEvents connection point.
//
// Replies and messages of an unexpected shape are skipped with a line on the
// debug-output channel (platform/debug_output) and change nothing.
//
// Sinks are called on the layer's threads, never under a lock of the layer;
// once Unadvise has returned (on another thread than the one delivering) the
// sink is not called again.
#pragma once

#include <cstdint>
#include <string>

#include "zun/rtl/guid.h"

namespace zun::platform {

using HResult = std::int32_t;
inline constexpr HResult kSOk = 0;
inline constexpr HResult kSFalse = 1;
inline constexpr HResult kENoInterface = static_cast<HResult>(0x80004002);
inline constexpr HResult kEPointer = static_cast<HResult>(0x80004003);
inline constexpr HResult kEFail = static_cast<HResult>(0x80004005);
inline constexpr HResult kEOutOfMemory = static_cast<HResult>(0x8007000E);
inline constexpr HResult kEInvalidArg = static_cast<HResult>(0x80070057);
inline constexpr HResult kClassENoClass = static_cast<HResult>(0x80040111);
inline constexpr HResult kConnectENoConnection = static_cast<HResult>(0x80040200);
inline constexpr HResult kRpcEChangedMode = static_cast<HResult>(0x80010106);
// A Win32 number as an HRESULT (HRESULT_FROM_WIN32).
HResult HResultFromWin32(std::uint32_t error) noexcept;

inline constexpr std::uint32_t kCoinitMultithreaded = 0;
inline constexpr std::uint32_t kClsctxInprocServer = 1;
inline constexpr std::uint32_t kClsctxAll = 0x17;

inline constexpr Guid kClsidNetworkListManager{
    0xDCB00C01, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
inline constexpr Guid kIidINetworkListManager{
    0xDCB00000, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
inline constexpr Guid kIidINetworkListManagerEvents{
    0xDCB00001, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
inline constexpr Guid kIidINetworkEvents{
    0xDCB00004, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
inline constexpr Guid kIidIConnectionPointContainer{
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr Guid kIidIUnknown{
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The first 10 bytes of every adapter id; its last 6 are the hardware
// address.
inline constexpr std::uint8_t kAdapterIdPrefix[10] = {'z', 'u', 'n', '-', 'n', 'i', 'c', 0, 0, 0};

// NLM_NETWORK_CATEGORY, NLM_ENUM_NETWORK, NLM_NETWORK_PROPERTY_CHANGE.
inline constexpr std::uint32_t kNetworkCategoryPublic = 0;
inline constexpr std::uint32_t kNetworkCategoryPrivate = 1;
inline constexpr std::uint32_t kNetworkCategoryDomainAuthenticated = 2;
inline constexpr std::uint32_t kEnumNetworkConnected = 1;
inline constexpr std::uint32_t kNetworkPropertyChangeCategoryValue = 0x10;

// Slots in COM order: QueryInterface first.
struct IUnknown {
  virtual HResult QueryInterface(const Guid& iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct INetworkListManagerEvents : IUnknown {
  virtual HResult ConnectivityChanged(std::uint32_t connectivity) = 0;
};

struct INetworkEvents : IUnknown {
  virtual HResult NetworkAdded(Guid network_id) = 0;
  virtual HResult NetworkDeleted(Guid network_id) = 0;
  virtual HResult NetworkConnectivityChanged(Guid network_id, std::uint32_t connectivity) = 0;
  virtual HResult NetworkPropertyChanged(Guid network_id, std::uint32_t flags) = 0;
};

struct IConnectionPoint : IUnknown {
  // The sink is asked for the point's interface; the point holds it.
  virtual HResult Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
  // kConnectENoConnection for a cookie that is not advised.
  virtual HResult Unadvise(std::uint32_t cookie) = 0;
};

struct IConnectionPointContainer : IUnknown {
  // kConnectENoConnection for an interface it has no point for.
  virtual HResult FindConnectionPoint(const Guid& iid, IConnectionPoint** point) = 0;
};

struct INetwork;

struct INetworkConnection : IUnknown {
  virtual HResult GetAdapterId(Guid* adapter_id) = 0;
  virtual HResult GetNetwork(INetwork** network) = 0;
};

struct IEnumNetworkConnections : IUnknown {
  // kSOk with one more connection, kSFalse at the end.
  virtual HResult Next(std::uint32_t count, INetworkConnection** connections,
                       std::uint32_t* fetched) = 0;
};

struct INetwork : IUnknown {
  // The connection's id as wide text; an id that is not UTF-8 (the bus
  // refuses such strings, so never from a live peer) answers
  // HResultFromWin32(13).
  virtual HResult GetName(std::u16string* name) = 0;
  virtual HResult GetNetworkId(Guid* network_id) = 0;
  virtual HResult GetCategory(std::uint32_t* category) = 0;
  virtual HResult GetNetworkConnections(IEnumNetworkConnections** connections) = 0;
};

struct IEnumNetworks : IUnknown {
  virtual HResult Next(std::uint32_t count, INetwork** networks, std::uint32_t* fetched) = 0;
};

struct INetworkListManager : IUnknown {
  virtual HResult GetNetworks(std::uint32_t flags, IEnumNetworks** networks) = 0;
  // kEInvalidArg-like HResultFromWin32(1168) (not found) for an unknown id.
  virtual HResult GetNetwork(Guid network_id, INetwork** network) = 0;
  virtual HResult GetNetworkConnections(IEnumNetworkConnections** connections) = 0;
  virtual HResult GetConnectivity(std::uint32_t* connectivity) = 0;
};

// 0: the layer keeps no apartments.
HResult CoInitializeEx(void* reserved, std::uint32_t model) noexcept;
void CoUninitialize() noexcept;
// kClsidNetworkListManager only (kClassENoClass otherwise); the manager
// answers kIidINetworkListManager, kIidIConnectionPointContainer and
// kIidIUnknown.
HResult CoCreateInstance(const Guid& clsid, IUnknown* outer, std::uint32_t context,
                         const Guid& iid, void** out) noexcept;
// The braced form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with its
// terminating zero: answers 39, or 0 when `size` is below 39.
int StringFromGUID2(const Guid& guid, char16_t* buffer, int size) noexcept;

}  // namespace zun::platform
