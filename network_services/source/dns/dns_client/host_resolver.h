// HostResolver (class 0xeb5102dc), the DNS client's front: each ResolveHost
// runs one QzDnsInfo resolution on the caller's thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sync/critical_section.h"
#include "zun/network/host_resolver.h"
#include "zun/rtl/object.h"

namespace zun::network_services::dns {

class HostResolver final : public ServiceObject<HostResolver, IHostResolver> {
 public:
  static constexpr clsid_t kClassId = class_ids::kHostResolver;
  static constexpr std::uint32_t kDefaultTimeoutMs = 5000;

  explicit HostResolver(IServiceLocator* locator);
  ~HostResolver();

  // The further ids of IHostResolver.
  void* QueryOther(iid_t iid) noexcept;

  result_t ResolveHost(const string_t& host, std::vector<string_t>* addresses) noexcept override;
  result_t ResolveHost(const string_t& host, std::vector<string_t>* addresses,
                       std::uint32_t timeout_ms) noexcept override;
  result_t ResolveHost(const string_t& host, std::uint32_t timeout_ms,
                       std::vector<string_t>* addresses, std::uint32_t* ttl) noexcept override;

 private:
  // Linux sockets need no start-up; the flag keeps the framework's
  // once-per-object start and its trace.
  bool InitializeIfNeeded() noexcept;

  // Handed to each resolution; null when the locator gave none.
  InterfacePtr<ITracer> resolution_tracer_;
  std::atomic<std::uint32_t> started_{0};
  platform::CriticalSection start_lock_;
};

// The DNS client's factory getter: 0 and the factory for 0xeb5102dc,
// 0x80000043 and null for any other id.
result_t GetDnsClientFactory(clsid_t class_id, IObjectFactory** factory) noexcept;

}  // namespace zun::network_services::dns
