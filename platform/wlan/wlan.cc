#include "platform/wlan/wlan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/dbus/dbus_connection.h"
#include "platform/debug_output/debug_output.h"
#include "platform/errors/last_error.h"
#include "platform/errors/win32_error.h"
#include "platform/netlist/nm_readers.h"

namespace zun::platform {
namespace {

constexpr std::uint32_t kErrorInvalidState = 5023;
constexpr std::uint32_t kErrorNotFound = 1168;

void LayerTrace(const std::string& line) noexcept {
  try {
    OutputDebugString(("wlan\t" + line).c_str());
  } catch (...) {
  }
}

struct Client {
  std::mutex lock;  // the bus connection serves one call at a time
  std::unique_ptr<DbusConnection> bus;
  std::unique_ptr<DbusListener> listener;
  WlanNotificationCallback callback = nullptr;
  void* context = nullptr;
  std::map<std::string, std::string> last_ssid;  // listener thread only
};

struct WifiDevice {
  std::string path;
  Guid adapter{};
  std::string name;
};

bool ReadWifiDevice(DbusConnection& bus, const std::string& path, WifiDevice& device) {
  DbusValue type, wireless, interface;
  std::uint32_t device_type = 0;
  if (bus.GetProperty(kNmService, path, kNmDeviceInterface, "DeviceType", type) != 0 ||
      !type.AsU32(device_type) || device_type != kNmDeviceTypeWifi)
    return false;
  std::uint8_t address[6];
  if (bus.GetAllProperties(kNmService, path, kNmWirelessInterface, wireless) != 0 ||
      !ReadNmHardwareAddress(wireless, address)) {
    LayerTrace("skipped Wi-Fi device without a hardware address: " + path);
    return false;
  }
  device.path = path;
  device.adapter = AdapterIdOf(address);
  if (bus.GetProperty(kNmService, path, kNmDeviceInterface, "Interface", interface) != 0 ||
      !interface.AsText(device.name))
    device.name.clear();
  return true;
}

std::vector<WifiDevice> WifiDevices(DbusConnection& bus) {
  std::vector<WifiDevice> devices;
  DbusValue value;
  std::vector<std::string> paths;
  if (bus.GetProperty(kNmService, kNmPath, kNmInterface, "Devices", value) != 0) return devices;
  if (!value.AsPaths(paths)) {
    LayerTrace("skipped device list of unexpected shape");
    return devices;
  }
  for (const std::string& path : paths) {
    WifiDevice device;
    if (ReadWifiDevice(bus, path, device)) devices.push_back(std::move(device));
  }
  return devices;
}

bool FindDevice(DbusConnection& bus, const Guid& id, WifiDevice& found) {
  for (WifiDevice& device : WifiDevices(bus)) {
    if (!IsEqualGuid(device.adapter, id)) continue;
    found = std::move(device);
    return true;
  }
  return false;
}

// The access point at `path`; false (with a line) for one left out.
bool ReadAccessPoint(DbusConnection& bus, const std::string& path, NmAccessPoint& ap) {
  DbusValue properties;
  if (bus.GetAllProperties(kNmService, path, kNmAccessPointInterface, properties) != 0) return false;
  switch (ReadNmAccessPoint(properties, ap)) {
    case NmAccessPointRead::kOk: return true;
    case NmAccessPointRead::kSsidTooLong:
      LayerTrace("skipped access point with an SSID over 32 bytes: " + path);
      return false;
    case NmAccessPointRead::kBadHardwareAddress:
      LayerTrace("skipped access point whose hardware address is not of 6 bytes: " + path);
      return false;
    default:
      LayerTrace("skipped access point of unexpected shape: " + path);
      return false;
  }
}

// The device's active access point, when it has one that reads.
bool ActiveAccessPoint(DbusConnection& bus, const std::string& device, NmAccessPoint& ap) {
  DbusValue value;
  std::string path;
  if (bus.GetProperty(kNmService, device, kNmWirelessInterface, "ActiveAccessPoint", value) != 0 ||
      !value.AsText(path) || path == "/")
    return false;
  return ReadAccessPoint(bus, path, ap);
}

void CopySsid(const std::string& bytes, Dot11Ssid& ssid) noexcept {
  std::memset(&ssid, 0, sizeof(ssid));
  ssid.length = static_cast<std::uint32_t>(bytes.size() > 32 ? 32 : bytes.size());
  std::memcpy(ssid.ssid, bytes.data(), ssid.length);
}

template <class List, class Item>
List* AllocateList(std::size_t count) noexcept {
  const std::size_t size = sizeof(List) + (count ? count - 1 : 0) * sizeof(Item);
  auto* list = static_cast<List*>(std::calloc(1, size));
  if (list) list->number_of_items = static_cast<std::uint32_t>(count);
  return list;
}

Client* ClientOf(WlanHandle handle) noexcept { return static_cast<Client*>(handle); }

void OnDeviceSignal(Client* client, const DbusSignal& signal, DbusConnection& bus) {
  const auto& args = signal.arguments.items;
  std::uint32_t now = 0, before = 0, reason = 0;
  if (args.size() != 3 || !args[0].AsU32(now) || !args[1].AsU32(before) || !args[2].AsU32(reason)) {
    LayerTrace("skipped StateChanged of unexpected shape on " + signal.path);
    return;
  }
  WifiDevice device;
  if (!ReadWifiDevice(bus, signal.path, device)) return;
  WlanConnectionNotificationData connection{};
  WlanNotificationData data{kWlanNotificationSourceAcm, 0, device.adapter, sizeof(connection),
                            &connection};
  if (now == kNmDeviceStateActivated) {
    NmAccessPoint ap;
    if (ActiveAccessPoint(bus, signal.path, ap)) client->last_ssid[signal.path] = ap.ssid;
    CopySsid(client->last_ssid[signal.path], connection.ssid);
    data.code = kWlanNotificationAcmConnectionComplete;
  } else if (now == kNmDeviceStateFailed) {
    CopySsid(client->last_ssid[signal.path], connection.ssid);
    connection.reason_code = reason;
    data.code = kWlanNotificationAcmConnectionComplete;
  } else if (now == kNmDeviceStateDisconnected && before == kNmDeviceStateActivated) {
    CopySsid(client->last_ssid[signal.path], connection.ssid);
    data.code = kWlanNotificationAcmDisconnected;
  } else {
    return;
  }
  client->callback(&data, client->context);
}

}  // namespace

std::uint32_t WlanOpenHandle(std::uint32_t client_version, void*, std::uint32_t* negotiated,
                             WlanHandle* handle) noexcept {
  if (!handle || !negotiated || client_version == 0) return kErrorInvalidParameter;
  *handle = nullptr;
  std::unique_ptr<Client> client(new (std::nothrow) Client());
  if (!client) return kErrorNotEnoughMemory;
  // No bus (or no library) is no service either.
  if (DbusConnection::OpenSystem(client->bus) != 0) return kErrorServiceNotActive;
  if (const std::uint32_t r = client->bus->RequireOwner(kNmService); r != 0) return r;
  *negotiated = 2;
  *handle = client.release();
  return kErrorSuccess;
}

std::uint32_t WlanCloseHandle(WlanHandle handle, void*) noexcept {
  if (!handle) return kErrorInvalidParameter;
  delete ClientOf(handle);  // ends the notifications first
  return kErrorSuccess;
}

std::uint32_t WlanRegisterNotification(WlanHandle handle, std::uint32_t sources, bool,
                                       WlanNotificationCallback callback, void* context, void*,
                                       std::uint32_t* previous) noexcept {
  Client* client = ClientOf(handle);
  if (!client) return kErrorInvalidParameter;
  if (previous) *previous = client->listener ? kWlanNotificationSourceAll : kWlanNotificationSourceNone;
  if (sources == kWlanNotificationSourceNone) {
    client->listener.reset();
    return kErrorSuccess;
  }
  if (!callback) return kErrorInvalidParameter;
  client->listener.reset();
  client->callback = callback;
  client->context = context;
  return DbusListener::Start(
      {{kNmService, kNmDeviceInterface, "StateChanged"}},
      [client](const DbusSignal& signal, DbusConnection& bus) { OnDeviceSignal(client, signal, bus); },
      client->listener);
}

std::uint32_t WlanEnumInterfaces(WlanHandle handle, void*, WlanInterfaceInfoList** list) noexcept {
  Client* client = ClientOf(handle);
  if (!client || !list) return kErrorInvalidParameter;
  *list = nullptr;
  try {
    std::lock_guard guard(client->lock);
    const std::vector<WifiDevice> devices = WifiDevices(*client->bus);
    auto* out = AllocateList<WlanInterfaceInfoList, WlanInterfaceInfo>(devices.size());
    if (!out) return kErrorNotEnoughMemory;
    for (std::size_t i = 0; i < devices.size(); ++i) {
      out->items[i].interface_guid = devices[i].adapter;
      for (std::size_t c = 0; c < devices[i].name.size() && c < 255; ++c)
        out->items[i].description[c] = static_cast<unsigned char>(devices[i].name[c]);
      out->items[i].state = 1;
    }
    *list = out;
  } catch (...) {
    return kErrorNotEnoughMemory;
  }
  return kErrorSuccess;
}

std::uint32_t WlanGetAvailableNetworkList(WlanHandle handle, const Guid* interface_guid,
                                          std::uint32_t, void*,
                                          WlanAvailableNetworkList** list) noexcept {
  Client* client = ClientOf(handle);
  if (!client || !interface_guid || !list) return kErrorInvalidParameter;
  *list = nullptr;
  try {
    std::lock_guard guard(client->lock);
    DbusConnection& bus = *client->bus;
    WifiDevice device;
    if (!FindDevice(bus, *interface_guid, device)) return kErrorNotFound;
    DbusValue value;
    std::vector<std::string> paths;
    if (bus.GetProperty(kNmService, device.path, kNmWirelessInterface, "AccessPoints", value) != 0 ||
        !value.AsPaths(paths)) {
      LayerTrace("skipped access point list of unexpected shape: " + device.path);
      return kErrorInvalidData;
    }
    NmAccessPoint active;
    const bool has_active = ActiveAccessPoint(bus, device.path, active);
    struct Group {
      NmAccessPoint first;
      std::uint32_t count;
    };
    std::vector<Group> groups;  // in the order the SSIDs were first seen
    for (const std::string& path : paths) {
      NmAccessPoint ap;
      if (!ReadAccessPoint(bus, path, ap)) continue;
      auto it = std::find_if(groups.begin(), groups.end(),
                             [&](const Group& g) { return g.first.ssid == ap.ssid; });
      if (it != groups.end()) ++it->count;
      else groups.push_back({std::move(ap), 1});
    }
    auto* out = AllocateList<WlanAvailableNetworkList, WlanAvailableNetwork>(groups.size());
    if (!out) return kErrorNotEnoughMemory;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      WlanAvailableNetwork& n = out->network[i];
      CopySsid(groups[i].first.ssid, n.ssid);
      n.bss_type = 1;
      n.number_of_bssids = groups[i].count;
      n.default_auth_algorithm = AuthAlgorithmOf(groups[i].first);
      n.default_cipher_algorithm = CipherAlgorithmOf(groups[i].first);
      if (has_active && active.ssid == groups[i].first.ssid) n.flags |= kWlanAvailableNetworkConnected;
    }
    *list = out;
  } catch (...) {
    return kErrorNotEnoughMemory;
  }
  return kErrorSuccess;
}

std::uint32_t WlanQueryInterface(WlanHandle handle, const Guid* interface_guid, std::uint32_t opcode,
                                 void*, std::uint32_t* data_size, void** data,
                                 std::uint32_t* value_type) noexcept {
  Client* client = ClientOf(handle);
  if (!client || !interface_guid || !data_size || !data) return kErrorInvalidParameter;
  if (opcode != kWlanIntfOpcodeCurrentConnection) return kErrorNotSupported;
  *data = nullptr;
  if (value_type) *value_type = 0;
  try {
    std::lock_guard guard(client->lock);
    WifiDevice device;
    if (!FindDevice(*client->bus, *interface_guid, device)) return kErrorNotFound;
    NmAccessPoint ap;
    if (!ActiveAccessPoint(*client->bus, device.path, ap)) return kErrorInvalidState;
    auto* attributes = static_cast<WlanConnectionAttributes*>(std::calloc(1, sizeof(WlanConnectionAttributes)));
    if (!attributes) return kErrorNotEnoughMemory;
    attributes->state = 1;
    CopySsid(ap.ssid, attributes->ssid);
    std::memcpy(attributes->bssid, ap.bssid, 6);
    attributes->auth_algorithm = AuthAlgorithmOf(ap);
    attributes->cipher_algorithm = CipherAlgorithmOf(ap);
    *data_size = sizeof(WlanConnectionAttributes);
    *data = attributes;
  } catch (...) {
    return kErrorNotEnoughMemory;
  }
  return kErrorSuccess;
}

void WlanFreeMemory(void* memory) noexcept { std::free(memory); }

void* WlanProcAddress(const char* name) noexcept {
  static const struct {
    const char* name;
    void* address;
  } kFunctions[] = {
      {"WlanOpenHandle", reinterpret_cast<void*>(&WlanOpenHandle)},
      {"WlanCloseHandle", reinterpret_cast<void*>(&WlanCloseHandle)},
      {"WlanRegisterNotification", reinterpret_cast<void*>(&WlanRegisterNotification)},
      {"WlanEnumInterfaces", reinterpret_cast<void*>(&WlanEnumInterfaces)},
      {"WlanGetAvailableNetworkList", reinterpret_cast<void*>(&WlanGetAvailableNetworkList)},
      {"WlanQueryInterface", reinterpret_cast<void*>(&WlanQueryInterface)},
      {"WlanFreeMemory", reinterpret_cast<void*>(&WlanFreeMemory)},
  };
  for (const auto& f : kFunctions)
    if (name && std::strcmp(f.name, name) == 0) return f.address;
  SetLastError(kErrorProcNotFound);
  return nullptr;
}

}  // namespace zun::platform
