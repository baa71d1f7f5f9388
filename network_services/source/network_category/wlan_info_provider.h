// WlanInfoProvider (class 0xe9117943): the category of the connected
// networks, the wireless networks in reach and the wireless connect and
// disconnect events. The WLAN API is the one of platform/wlan, present when
// libsystemd is; a listener thread hosts the network category listener.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "network_services/source/network_info/subscriber_list.h"
#include "platform/netlist/network_list.h"
#include "platform/sync/event.h"
#include "platform/thread/thread.h"
#include "platform/wlan/wlan.h"
#include "zun/network/network_info.h"
#include "zun/rtl/object.h"

namespace zun::platform {
class ModuleHolder;
}

namespace zun::network_services::network_category {

struct WlanApi {
  decltype(&platform::WlanOpenHandle) WlanOpenHandle = nullptr;
  decltype(&platform::WlanCloseHandle) WlanCloseHandle = nullptr;
  decltype(&platform::WlanRegisterNotification) WlanRegisterNotification = nullptr;
  decltype(&platform::WlanEnumInterfaces) WlanEnumInterfaces = nullptr;
  decltype(&platform::WlanGetAvailableNetworkList) WlanGetAvailableNetworkList = nullptr;
  decltype(&platform::WlanQueryInterface) WlanQueryInterface = nullptr;
  decltype(&platform::WlanFreeMemory) WlanFreeMemory = nullptr;
  const platform::ModuleHolder* module = nullptr;  // the system bus binding's library
};

class NetworkCategoryListener;

class WlanInfoProvider final
    : public ServiceObject<WlanInfoProvider, IWlanInfoProvider, INetworkCategoryProvider,
                           IWlanEventNotifier, INetworkCategoryNotifier> {
 public:
  static constexpr clsid_t kClassId = class_ids::kNetworkCategoryProvider;

  explicit WlanInfoProvider(IServiceLocator* locator);
  ~WlanInfoProvider();
  result_t Construct() noexcept;  // Open

  result_t GetWlanNetworks(std::uint32_t state_mask,
                           PodVector<WlanNetworkRecord>* networks) noexcept override;
  result_t GetCategoryByName(const wstring_t& name, NetworkCategory* category) noexcept override;
  result_t GetCategoryByAdapterId(const Guid& adapter_id, NetworkCategory* category) noexcept override;
  result_t Subscribe(IWlanEventSubscriber* subscriber) noexcept override;
  result_t Unsubscribe(IWlanEventSubscriber* subscriber) noexcept override;
  result_t Subscribe(INetworkCategorySubscriber* subscriber) noexcept override;
  result_t Unsubscribe(INetworkCategorySubscriber* subscriber) noexcept override;

  // The listener's and the WLAN API's deliveries.
  void DeliverCategory(const NetworkCategoryRecord& record) noexcept;
  void OnNotification(const platform::WlanNotificationData* data) noexcept;

 private:
  class ListenerThread;
  void LoadWlanApi() noexcept;
  void Close() noexcept;
  result_t NetworkCategoryListenerThread() noexcept;
  void GetAvailableNetworks(platform::WlanHandle handle, const platform::WlanInterfaceInfo& info,
                            std::vector<WlanNetworkRecord>& set);
  bool QueryCurrentConnection(platform::WlanHandle handle, const Guid& id, WlanNetworkRecord& record);

  network_info::SubscriberList<IWlanEventSubscriber> wlan_subscribers_;
  network_info::SubscriberList<INetworkCategorySubscriber> category_subscribers_;
  WlanApi api_;
  platform::WlanHandle handle_ = nullptr;
  std::unique_ptr<platform::Thread> listener_thread_;
  std::unique_ptr<platform::Event> listener_init_complete_event_;
  std::unique_ptr<platform::Event> listener_release_event_;
  std::atomic<std::uint32_t> listener_running_{0};
};

// 0 and the static factory for 0xe9117943, 0x80000043 and null otherwise.
result_t GetNetworkCategoryFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

// The category of `network` (0, or a failure with its line).
result_t GetNetworkCategory(ITracer* tracer, platform::INetwork* network, NetworkCategory* category);

}  // namespace zun::network_services::network_category
