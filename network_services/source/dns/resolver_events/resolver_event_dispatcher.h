// ResolverEventDispatcher: one per resolver. It keeps the subscribed sinks
// and passes the results a lookup task reports on to each of them.
//
// A notification calls a snapshot of the list (each sink held by a
// reference for the call), taken under the lock read-shared and called after
// the lock is left, so that a sink may subscribe or unsubscribe from inside
// a notification. The answer is 0, or the code of the last sink that failed.
#pragma once

#include <vector>

#include "zun/network/resolver_events.h"
#include "zun/rtl/object.h"
#include "zun/rtl/std_allocator.h"
#include "zun/rtl/sync/read_write_lock.h"

namespace zun::network_services::dns {

class ResolverEventDispatcher final
    : public ServiceObject<ResolverEventDispatcher, IResolverEventSource, IResolverEvents> {
 public:
  explicit ResolverEventDispatcher(IServiceLocator* locator);

  // Sets up the lock.
  result_t Construct() noexcept { return lock_.Initialise(); }

  result_t Subscribe(IResolverEvents* sink) noexcept override;
  result_t Unsubscribe(IResolverEvents* sink) noexcept override;

  // The cache's own notifications: 0x80000043, nothing done.
  result_t OnForwardResolution(const wstring_t&, const CacheQueryParameters*,
                               std::vector<string_t>*) noexcept override;
  result_t OnReverseLookup(const string_t&, const CacheQueryParameters*,
                           std::vector<wstring_t>*) noexcept override;
  result_t OnForwardResolutionFailed(const wstring_t&, const LookupParameters*) noexcept override;
  result_t OnReverseLookupFailed(const string_t&, const LookupParameters*) noexcept override;

  result_t OnForwardResolved(const wstring_t& host, const LookupParameters* parameters,
                             const std::vector<string_t>& addresses) noexcept override;
  result_t OnReverseLookedUp(const string_t& address, const LookupParameters* parameters,
                             const std::vector<wstring_t>& host_names) noexcept override;

 private:
  using Sinks = std::vector<InterfacePtr<IResolverEvents>, StdAllocator<InterfacePtr<IResolverEvents>>>;

  // The list as it is now; empty when it cannot be copied (traced).
  Sinks Snapshot() noexcept;
  template <class Call>
  result_t Notify(Call&& call) noexcept;

  ReadWriteLock lock_;
  Sinks sinks_;
};

// Makes a dispatcher and answers its IResolverEventSource.
result_t CreateResolverEventDispatcher(IServiceLocator* locator, IResolverEventSource** out) noexcept;

}  // namespace zun::network_services::dns
