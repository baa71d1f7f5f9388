#include "network_services/source/dns/resolver/resolver_object.h"

#include "network_services/source/dns/resolver/forward_resolver.h"
#include "network_services/source/dns/resolver/reverse_lookuper.h"
#include "network_services/source/dns/resolver_events/resolver_event_dispatcher.h"

namespace zun::network_services::dns {
namespace {

constexpr ThreadPoolSettings kPoolSettings{0, 4, thread_limits::kUnboundedQueue, 0, true};

}  // namespace

template <class Derived, class Main>
result_t ResolverObject<Derived, Main>::Construct() noexcept {
  if (!ZUN_INTERNAL_CHECK(!events_)) return results::kUnexpected;
  if (const result_t r = CreateResolverEventDispatcher(this->locator(), events_.Out()); Failed(r))
    return r;
  InterfacePtr<IThreadPoolFactory> factory;
  if (const result_t r = this->locator()->GetInterface(IThreadPoolFactory::kIid, 0, factory.OutVoid());
      Failed(r)) {
    ZUN_TRACE_ERROR(this->tracer()) << "Cannot get IThreadPoolFactory, res = " << r;
    return r;
  }
  return factory->CreateThreadPool(&kPoolSettings, nullptr, pool_.Out());
}

template <class Derived, class Main>
ResolverObject<Derived, Main>::~ResolverObject() {
  // Queued lookups are dropped; running ones hold their own sink and go on.
  if (pool_) pool_->CancelAllTasks();
}

template <class Derived, class Main>
InterfacePtr<IResolverEvents> ResolverObject<Derived, Main>::sink() noexcept {
  InterfacePtr<IResolverEvents> sink;
  if (Failed(events_->QueryInterface(IResolverEvents::kIid, sink.OutVoid())))
    ZUN_INTERNAL_CHECK_FAILED();
  return sink;
}

template class ResolverObject<ForwardResolver, IForwardResolver>;
template class ResolverObject<ReverseLookuper, IReverseLookuper>;

}  // namespace zun::network_services::dns
