/*
 * Passes lookup results on to the subscribed sinks. Subscribe and Unsubscribe change the list
 * under the exclusive lock, and both result notifications share Notify, which works on a copy from
 * Snapshot. A sink may be on the list more than once and is then called once per entry.
 */
#include "network_services/source/dns/resolver_events/resolver_event_dispatcher.h"

#include <algorithm>

namespace zun::network_services::dns {

ResolverEventDispatcher::ResolverEventDispatcher(IServiceLocator* locator)
    : ServiceObject(locator), sinks_(Sinks::allocator_type(allocator())) {}

result_t ResolverEventDispatcher::Subscribe(IResolverEvents* sink) noexcept {
  // The list never holds a null entry.
  if (!sink) return results::kInvalidArgument;
  // Growing the list may throw, which must not leave a noexcept method, so the work runs inside
  // Guarded.
  return Guarded(tracer(), "resolver\t", [&] {
    ExclusiveLock hold(lock_);
    if (Failed(hold.result())) return hold.result();
    sinks_.emplace_back(sink);
    return results::kOk;
  });
}

result_t ResolverEventDispatcher::Unsubscribe(IResolverEvents* sink) noexcept {
  InterfacePtr<IResolverEvents> removed;  // released after the lock is left
  {
    ExclusiveLock hold(lock_);
    if (Failed(hold.result())) return hold.result();
    auto found = std::find_if(sinks_.begin(), sinks_.end(),
                              [&](const InterfacePtr<IResolverEvents>& s) { return s.get() == sink; });
    // 1 tells the caller that the sink was not on the list. A sink subscribed twice is found at
    // its first entry, and the other one stays.
    if (found == sinks_.end()) return 1;
    // Moving the reference out first keeps the erase from releasing the sink. A last release may
    // run the sink's own code, which could call back into the dispatcher and block on the lock.
    removed = std::move(*found);
    sinks_.erase(found);
  }
  return results::kOk;
}

ResolverEventDispatcher::Sinks ResolverEventDispatcher::Snapshot() noexcept {
  try {
    SharedLock hold(lock_);
    if (Failed(hold.result())) return Sinks(Sinks::allocator_type(allocator()));
    // The copy is complete, with a reference to each sink, before the lock is left. If the lock or
    // the copy fails, the list is empty and Notify calls nobody and answers kOk.
    return sinks_;
  } catch (...) {
    ResultFromCaughtException(tracer(), "resolver\t");
    return Sinks(Sinks::allocator_type(allocator()));
  }
}

template <class Call>
result_t ResolverEventDispatcher::Notify(Call&& call) noexcept {
  result_t result = results::kOk;
  // The copy lives until the loop ends, so a sink that unsubscribes during its own call is not
  // destroyed under it.
  for (const InterfacePtr<IResolverEvents>& sink : Snapshot()) {
    if (!ZUN_INTERNAL_CHECK(sink != nullptr)) continue;
    // A failure does not stop the loop, and a later success does not clear it: kNotFound,
    // kUnspecified, kOk gives kUnspecified.
    if (const result_t r = call(sink.get()); Failed(r)) result = r;
  }
  return result;
}

result_t ResolverEventDispatcher::OnForwardResolved(const wstring_t& host,
                                                    const LookupParameters* parameters,
                                                    const std::vector<string_t>& addresses) noexcept {
  return Notify([&](IResolverEvents* sink) { return sink->OnForwardResolved(host, parameters, addresses); });
}

result_t ResolverEventDispatcher::OnReverseLookedUp(const string_t& address,
                                                    const LookupParameters* parameters,
                                                    const std::vector<wstring_t>& host_names) noexcept {
  return Notify([&](IResolverEvents* sink) { return sink->OnReverseLookedUp(address, parameters, host_names); });
}

result_t ResolverEventDispatcher::OnForwardResolution(const wstring_t&, const CacheQueryParameters*,
                                                      std::vector<string_t>*) noexcept {
  return results::kNotImplemented;
}
result_t ResolverEventDispatcher::OnReverseLookup(const string_t&, const CacheQueryParameters*,
                                                  std::vector<wstring_t>*) noexcept {
  return results::kNotImplemented;
}
result_t ResolverEventDispatcher::OnForwardResolutionFailed(const wstring_t&,
                                                            const LookupParameters*) noexcept {
  return results::kNotImplemented;
}
result_t ResolverEventDispatcher::OnReverseLookupFailed(const string_t&,
                                                        const LookupParameters*) noexcept {
  return results::kNotImplemented;
}

result_t CreateResolverEventDispatcher(IServiceLocator* locator, IResolverEventSource** out) noexcept {
  // The caller gets the subscription side; IResolverEvents, the side to report to, comes from the
  // same object through QueryInterface.
  return CreateInstance<ResolverEventDispatcher>(locator, IResolverEventSource::kIid,
                                                 reinterpret_cast<void**>(out));
}

}  // namespace zun::network_services::dns
