// The proxy detector's engine: the detection of one URL (the user's
// configuration, WPAD, a PAC URL, the manual proxy, in that order; targets
// of the local networks go direct) on the platform's detection session, and,
// as a task, the WPAD availability check that the detector runs at once and
// then every hour. A failed check suspends WPAD until the next one succeeds
// and every check drops the compiled PAC scripts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/proxydetect/proxy_session.h"
#include "zun/network/proxy_interfaces.h"
#include "zun/rtl/object.h"
#include "zun/system/threads.h"

namespace zun::network_services::proxy {

class DetectionEngine final : public ServiceObject<DetectionEngine, ITask> {
 public:
  explicit DetectionEngine(IServiceLocator* locator);

  // The WPAD availability check.
  void Run(void* context) noexcept override;

  // Detection for `url` (not empty); `timeout_ms` 0 or 0xFFFFFFFF is none.
  // Throws for a URL that does not parse.
  void DetectProxy(const wstring_t& url, bool use_ie, bool proxy_for_locals,
                   std::uint32_t timeout_ms, ProxyList& out);

  bool wpad_suspended() const noexcept { return wpad_suspended_.load(std::memory_order_acquire); }

 private:
  void DetectForUrl(const std::string& url, const std::string& host, bool use_ie,
                    std::uint32_t timeout_ms, ProxyList& out);
  // WPAD (empty `pac_url`) or the given PAC URL; false when detection must
  // go on with the next source.
  bool DetectByScript(const std::string& url, const std::string& host, const std::string& pac_url,
                      std::uint32_t timeout_ms, ProxyList& out);

  std::unique_ptr<platform::ProxySession> session_;
  std::atomic<bool> wpad_suspended_{false};
};

}  // namespace zun::network_services::proxy
