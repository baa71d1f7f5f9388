/*
 * Serves host lookups on the calling thread. The two shorter ResolveHost forms lead to the one
 * with a TTL, which checks its pointers, marks the object started and runs a QzDnsInfo that lives
 * for that one call. A lookup's own state lives in that QzDnsInfo; what the object keeps between
 * calls is the start flag and its tracer.
 */
#include "network_services/source/dns/dns_client/host_resolver.h"

#include "network_services/source/dns/dns_client/qz_dns_info.h"
#include "zun/rtl/static_factory.h"
#include "zun/rtl/trace_formatter.h"

namespace zun::network_services::dns {
namespace {

constexpr iid_t kAlsoHostResolver[] = {0xc117e1d3, 0xb610d145};

}  // namespace

HostResolver::HostResolver(IServiceLocator* locator) : ServiceObject(locator) {
  // A failure leaves the resolutions without trace lines.
  locator->GetInterface(ITracer::kIid, 0, resolution_tracer_.OutVoid());
  ZUN_TRACE_INFO(tracer()) << "dnsclnt\tHostResolver::HostResolver: "
                           << static_cast<const void*>(this);
}

HostResolver::~HostResolver() {
  ZUN_TRACE_INFO(tracer()) << "dnsclnt\tHostResolver::~HostResolver: "
                           << static_cast<const void*>(this);
  if (started_.load(std::memory_order_acquire) == 1) {
    platform::CriticalSectionLock lock(start_lock_);
    started_.store(0, std::memory_order_release);
  }
}

void* HostResolver::QueryOther(iid_t iid) noexcept {
  for (iid_t also : kAlsoHostResolver) {
    // The cast comes before the change to void*, which drops the type: the caller gets the address
    // of the IHostResolver part.
    if (iid == also) return static_cast<IHostResolver*>(this);
  }
  return nullptr;
}

bool HostResolver::InitializeIfNeeded() noexcept {
  // Calls after the first take this path without the lock; the acquire load pairs with the
  // exchange below.
  if (started_.load(std::memory_order_acquire) == 1) return true;
  platform::CriticalSectionLock lock(start_lock_);
  std::uint32_t stopped = 0;
  started_.compare_exchange_strong(stopped, 1, std::memory_order_acq_rel);
  return started_.load(std::memory_order_acquire) == 1;
}

result_t HostResolver::ResolveHost(const string_t& host, std::vector<string_t>* addresses) noexcept {
  return ResolveHost(host, addresses, kDefaultTimeoutMs);
}

result_t HostResolver::ResolveHost(const string_t& host, std::vector<string_t>* addresses,
                                   std::uint32_t timeout_ms) noexcept {
  // The TTL form refuses a null pointer, so the value goes to a local and is dropped.
  std::uint32_t ttl = 0;
  return ResolveHost(host, timeout_ms, addresses, &ttl);
}

result_t HostResolver::ResolveHost(const string_t& host, std::uint32_t timeout_ms,
                                   std::vector<string_t>* addresses, std::uint32_t* ttl) noexcept {
  // Refused here, the outputs stay untouched; once QzDnsInfo is built, the TTL is reset, and
  // Resolve empties the list.
  if (!addresses || !ttl) return results::kInvalidArgument;
  if (!InitializeIfNeeded()) {
    ZUN_TRACE(tracer(), 200) << "dnsclnt\tHostResolver::InitializeIfNeeded() failure";
    return results::kNotInitialized;
  }
  return Guarded(tracer(), "dnsclnt\t", [&]() -> result_t {
    QzDnsInfo resolution(*addresses, *ttl, resolution_tracer_.get(), timeout_ms);
    ZUN_TRACE_INFO(tracer()) << "dnsclnt\tHostResolver::ResolveHost: " << host;
    const std::uint32_t r = resolution.Resolve(host.view());
    if (r == 0) return results::kOk;
    ZUN_TRACE_ERROR(tracer()) << "dnsclnt\tQzDnsInfo::Resolve return " << r;
    // A failure number from Resolve, such as 11001 or 232, becomes this one result; the trace line
    // above holds the number.
    return results::kUnspecified;
  });
}

result_t GetDnsClientFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetOnlyFactory<HostResolver>(class_id, factory);
}

}  // namespace zun::network_services::dns
