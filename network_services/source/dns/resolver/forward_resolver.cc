#include "network_services/source/dns/resolver/forward_resolver.h"

#include "network_services/source/dns/punycode/host_name_idn.h"
#include "network_services/source/dns/resolver/name_service_lookup_task.h"

namespace zun::network_services::dns {

result_t ForwardResolver::Resolve(const wstring_t& host, const LookupParameters* parameters,
                                  std::vector<string_t>* addresses) noexcept {
  if (host.empty()) return results::kInvalidArgument;
  if (!addresses) return results::kInvalidArgument;
  return Guarded(tracer(), "resolver\t", [&]() -> result_t {
    wstring_t name(host);
    if (HasNonAscii(name.view())) {
      wstring_t ascii;
      if (const result_t r = HostNameToAscii(name.view(), ascii); Failed(r)) {
        ZUN_INTERNAL_CHECK_FAILED();
        return r;
      }
      name = std::move(ascii);
    }
    if (!locator()) return results::kUnspecified;
    InterfacePtr<IResolverEvents> events = sink();
    if (!events) return results::kUnexpected;
    return NameServiceLookupTask::ForwardLookup(name, locator(), pool(), parameters, timeout(),
                                                events.get(), addresses);
  });
}

}  // namespace zun::network_services::dns
