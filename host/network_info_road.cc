// Network information through the module: the connection status from the
// kernel's links, addresses and routes, and the wireless networks in reach
// (none where NetworkManager is not on the system bus). Both only read the
// machine's state; nothing is sent.
#include <cstdio>

#include "host/steps.h"
#include "zun/network/network_info.h"

namespace zunhost {

void NetworkInfoRoad(const Module& module, HostServices& services, Steps& steps) {
  if (auto* provider = Create<zun::INetworkInfoProvider>(
          module, services, steps, zun::class_ids::kNetworkInfoProvider,
          "create the network info provider (0x618fa0f7)")) {
    zun::ConnectionStatus status = 0;
    steps.Check("GetConnectionStatus", provider->GetConnectionStatus(&status));
    std::printf("       connection status: %u (0 none, 1 local network, 3 Internet)\n",
                static_cast<unsigned>(status));
    provider->Release();
  }
  if (auto* wlan = Create<zun::IWlanInfoProvider>(
          module, services, steps, zun::class_ids::kNetworkCategoryProvider,
          "create the network category component (0xe9117943)")) {
    zun::PodVector<zun::WlanNetworkRecord> networks;
    steps.Check("GetWlanNetworks(3)", wlan->GetWlanNetworks(3, &networks));
    std::size_t connected = 0;
    for (const zun::WlanNetworkRecord& network : networks) connected += network.state == 2;
    std::printf("       wireless networks: %zu (%zu connected)\n", networks.size(), connected);
    wlan->Release();
  }
  steps.Check("module may unload after the network information", module.can_unload());
}

}  // namespace zunhost
