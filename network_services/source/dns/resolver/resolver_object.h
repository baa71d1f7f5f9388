// What ForwardResolver and ReverseLookuper share: the time-out, the event
// dispatcher their late results go through, and the thread pool their
// lookups run on.
#pragma once

#include <cstdint>

#include "network_services/source/dns/resolver/resolver_timeout_facets.h"
#include "network_services/source/socket_library_initializer/socket_library_initializer.h"
#include "platform/sync/critical_section.h"
#include "zun/network/resolver.h"
#include "zun/rtl/object.h"
#include "zun/system/threads.h"

namespace zun::network_services::dns {

template <class Derived, class Main>
class ResolverObject
    : public ServiceObject<Derived, Main, TimeoutFacet<Derived>, TimeoutPropertyFacet<Derived>,
                           IResolverEventSource> {
  using Base = ServiceObject<Derived, Main, TimeoutFacet<Derived>, TimeoutPropertyFacet<Derived>,
                             IResolverEventSource>;

 public:
  // The dispatcher and the pool (at most four threads, the largest queue).
  result_t Construct() noexcept;

  result_t SetTimeoutThroughTimeout(const std::uint32_t* timeout_ms) noexcept {
    if (timeout_ms) {
      platform::CriticalSectionLock hold(timeout_lock_);
      timeout_ms_ = *timeout_ms;
    }
    return results::kOk;
  }
  result_t SetTimeoutThroughProperty(const std::uint32_t* timeout_ms) noexcept {
    if (!timeout_ms) return results::kInvalidArgument;
    return SetTimeoutThroughTimeout(timeout_ms);
  }
  result_t GetTimeout(std::uint32_t* timeout_ms) noexcept override {
    if (!timeout_ms) return results::kInvalidArgument;
    *timeout_ms = timeout();
    return results::kOk;
  }

  result_t Subscribe(IResolverEvents* sink) noexcept override { return events_->Subscribe(sink); }
  result_t Unsubscribe(IResolverEvents* sink) noexcept override {
    return events_->Unsubscribe(sink);
  }

 protected:
  explicit ResolverObject(IServiceLocator* locator) : Base(locator) {}
  ~ResolverObject();

  std::uint32_t timeout() noexcept {
    platform::CriticalSectionLock hold(timeout_lock_);
    return timeout_ms_;
  }
  // The dispatcher's sink the lookup tasks report to; null (internal check)
  // when it is not to be had.
  InterfacePtr<IResolverEvents> sink() noexcept;
  IThreadPool* pool() const noexcept { return pool_.get(); }

 private:
  SocketLibraryInitializer sockets_;
  platform::CriticalSection timeout_lock_;
  std::uint32_t timeout_ms_ = 0;
  InterfacePtr<IResolverEventSource> events_;
  InterfacePtr<IThreadPool> pool_;
};

}  // namespace zun::network_services::dns
