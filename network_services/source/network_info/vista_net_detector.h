// VistaNetDetector: the sink through which the network info provider hears
// of the machine's connectivity from the network list manager. It lives on
// the provider's worker thread; ConnectivityChanged runs on the manager's.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/netlist/network_list.h"
#include "zun/network/network_info.h"
#include "zun/rtl/trace.h"

namespace zun::network_services::network_info {

class NetworkInfoProviderImpl;

class VistaNetDetector final : public platform::INetworkListManagerEvents {
 public:
  explicit VistaNetDetector(ITracer* tracer) noexcept : tracer_(tracer) {}

  platform::HResult QueryInterface(const Guid& iid, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  platform::HResult ConnectivityChanged(std::uint32_t connectivity) override;

  // Advises this sink and stores the initial status in `provider`. On a
  // failure nothing stays advised.
  platform::HResult Initialize(NetworkInfoProviderImpl* provider) noexcept;
  platform::HResult Deinitialize() noexcept;

  ConnectionStatus NlmConnectivity2ConnectionStatus(std::uint32_t connectivity) noexcept;

 private:
  ~VistaNetDetector();

  ITracer* const tracer_;
  std::atomic<NetworkInfoProviderImpl*> provider_{nullptr};
  platform::IConnectionPoint* connection_point_ = nullptr;
  std::uint32_t cookie_ = 0;
  std::atomic<std::int32_t> count_{0};
};

}  // namespace zun::network_services::network_info
