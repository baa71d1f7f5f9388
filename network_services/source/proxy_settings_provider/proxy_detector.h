// ProxyDetector (class 0xb4cb1e28): the proxies for a URL by automatic
// detection (detection_engine.h), on a pool of at most three threads of its
// own, under the host's user token when the host offers a token provider
// (0xe5db9697), within the caller's time-out. WPAD availability is checked
// once at creation and then every 3,600,000 ms through the locator's timer.
#pragma once

#include <cstdint>

#include "network_services/source/proxy_settings_provider/detection_engine.h"
#include "network_services/source/socket_library_initializer/socket_library_initializer.h"
#include "platform/sync/critical_section.h"
#include "zun/network/proxy_interfaces.h"
#include "zun/rtl/object.h"
#include "zun/system/timer.h"

namespace zun::network_services::proxy {

class ProxyDetector final : public ServiceObject<ProxyDetector, IProxyDetector, IProxyDetectorSettings> {
 public:
  static constexpr clsid_t kClassId = class_ids::kProxyDetector;
  static constexpr duration_t kWpadCheckPeriodMs = 3600000;

  explicit ProxyDetector(IServiceLocator* locator);
  ~ProxyDetector();
  // The engine, the pool, the token provider and the timer; the first WPAD
  // check is queued.
  result_t Construct() noexcept;

  result_t GetProxy(const wstring_t& url, std::uint32_t type_mask, std::uint32_t timeout_ms,
                    ProxyList* out) noexcept override;
  result_t SetDetectionSettings(bool use_ie, bool proxy_for_locals) noexcept override;

  DetectionEngine* engine() const noexcept { return engine_.get(); }

 private:
  SocketLibraryInitializer sockets_;
  platform::CriticalSection lock_;
  bool use_ie_ = true;
  bool proxy_for_locals_ = false;
  InterfacePtr<DetectionEngine> engine_;
  InterfacePtr<IThreadPool> pool_;
  InterfacePtr<ITokenProvider> tokens_;
  InterfacePtr<ITimer> timer_;
};

}  // namespace zun::network_services::proxy
