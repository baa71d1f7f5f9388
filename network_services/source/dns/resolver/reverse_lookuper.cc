/*
 * Runs a reverse lookup by widening the address text and handing it, with the object's pool,
 * time-out and dispatcher sink, to NameServiceLookupTask, and picks the factory for the two
 * resolver classes by id.
 */
#include "network_services/source/dns/resolver/reverse_lookuper.h"

#include "network_services/source/dns/resolver/forward_resolver.h"
#include "network_services/source/dns/resolver/name_service_lookup_task.h"
#include "zun/rtl/static_factory.h"
#include "zun/rtl/text_conversion.h"

namespace zun::network_services::dns {

result_t ReverseLookuper::Lookup(const string_t& address, const LookupParameters* parameters,
                                 std::vector<wstring_t>* host_names) noexcept {
  if (!host_names) return results::kInvalidArgument;
  return Guarded(tracer(), "resolver\t", [&]() -> result_t {
    if (!locator()) return results::kUnspecified;
    InterfacePtr<IResolverEvents> events = sink();
    if (!events) return results::kUnexpected;
    wstring_t text;
    // The task takes a wide text, so the address is converted first; a failed conversion ends the
    // call before the task is asked for anything.
    if (Failed(Widen(address.view(), text))) {
      ZUN_INTERNAL_CHECK_FAILED();
      return results::kUnspecified;
    }
    return NameServiceLookupTask::ReverseLookup(text, locator(), pool(), parameters, timeout(),
                                                events.get(), host_names);
  });
}

result_t GetResolverFactory(clsid_t class_id, IObjectFactory** factory) noexcept {
  return GetFactoryOf<ForwardResolver, ReverseLookuper>(class_id, factory);
}

}  // namespace zun::network_services::dns
