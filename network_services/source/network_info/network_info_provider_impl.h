// NetworkInfoProviderImpl (class 0x618fa0f7): the machine's connection
// status and its subscribers. A worker thread of its own hosts the
// connectivity detector, from creation to the last release; status changes
// arrive on the network list manager's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "network_services/source/network_info/subscriber_list.h"
#include "platform/sync/event.h"
#include "platform/system_version/system_version.h"
#include "platform/thread/thread.h"
#include "zun/network/network_info.h"
#include "zun/rtl/object.h"

namespace zun::network_services::network_info {

class NetworkInfoProviderImpl final
    : public ServiceObject<NetworkInfoProviderImpl, INetworkInfoProvider, INetworkInfoNotifier> {
 public:
  static constexpr clsid_t kClassId = class_ids::kNetworkInfoProvider;

  explicit NetworkInfoProviderImpl(IServiceLocator* locator);
  ~NetworkInfoProviderImpl();
  // Init: the worker and its detector; 0x80000042 where they cannot run.
  result_t Construct() noexcept;

  result_t GetConnectionStatus(ConnectionStatus* status) noexcept override;
  result_t Subscribe(INetworkInfoSubscriber* subscriber) noexcept override;
  result_t Unsubscribe(INetworkInfoSubscriber* subscriber) noexcept override;

  // The detector's: the status now (no subscriber hears of it) and a new
  // status (they hear of it when it differs from the stored one).
  void StoreInitialStatus(ConnectionStatus status) noexcept { status_.exchange(status); }
  void OnStatusChanged(ConnectionStatus status) noexcept;

  // The version query the construction asks (a test seam); null restores it.
  using VersionQuery = result_t (*)(platform::SystemVersion*);
  static void SetVersionQueryForTesting(VersionQuery query) noexcept;

 private:
  class Worker;
  result_t CheckState() noexcept;
  result_t WorkerThread() noexcept;

  SubscriberList<INetworkInfoSubscriber> subscribers_;
  static constexpr std::uint32_t kInitialized = 0x1;
  static constexpr std::uint32_t kNotSupported = 0x1000;
  std::atomic<std::uint32_t> flags_{0};
  std::unique_ptr<platform::Thread> worker_thread_;
  std::unique_ptr<platform::Event> init_complete_event_;
  std::unique_ptr<platform::Event> release_event_;
  std::atomic<ConnectionStatus> status_{kNoConnection};
};

// The component's factory getter: 0 and the static factory for 0x618fa0f7,
// 0x80000043 and null for any other id.
result_t GetNetworkInfoFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::network_services::network_info
