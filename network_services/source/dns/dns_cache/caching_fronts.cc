/*
 * Puts a front before a resolver that answers from the DNS cache when it can, and otherwise asks
 * the resolver and tells the cache how that went. One template serves both directions, with a
 * traits struct giving the interface, the key and the cache calls for each. Creation by class id
 * makes the resolver, finds the cache through the locator and asks the cache for the front. A
 * front is handed out only after Initialise has succeeded, because its other methods use the
 * resolver and the cache without checking them.
 */
#include "network_services/source/dns/dns_cache/caching_fronts.h"

#include <atomic>
#include <cstdint>

#include "network_services/source/dns/punycode/host_name_idn.h"
#include "network_services/source/dns/resolver/resolver_timeout_facets.h"
#include "zun/rtl/object.h"
#include "zun/system/registries.h"

namespace zun::network_services::dns {

// The forward direction: host names in, addresses out. The member names must match those of the
// reverse traits, as the template uses both alike.
struct ForwardFrontTraits {
  using Main = IForwardResolver;
  using Name = wstring_t;
  using Results = std::vector<string_t>;
  static constexpr clsid_t kResolverClass = class_ids::kForwardResolver;

  // The front derives from this facet and passes itself as Front, so the cast down to it is valid
  // and needs no second virtual call.
  template <class Front>
  class MainFacet : public IForwardResolver {
   public:
    result_t Resolve(const wstring_t& host, const LookupParameters* options,
                     std::vector<string_t>* addresses) noexcept override {
      return static_cast<Front*>(this)->Ask(host, options, addresses);
    }

   protected:
    ~MainFacet() = default;
  };

  // The key the cache and the resolver are asked with.
  static Name Key(const Name& name) {
    // A name with non-ASCII letters is looked up in its ASCII form, so "bücher.example" and
    // "xn--bcher-kva.example" share one cache entry. If the conversion fails the name is used as
    // given, and the lookup goes on instead of failing here.
    if (!HasNonAscii(name.view())) return name;
    wstring_t ascii;
    return Succeeded(HostNameToAscii(name.view(), ascii)) ? ascii : name;
  }
  // The answers are addresses, which have no Unicode form, so the flag is false in the cache query
  // whatever the caller's options say.
  static bool Convert(const LookupParameters*) { return false; }
  static result_t Query(IResolverEvents* cache, const Name& name, const CacheQueryParameters* q,
                        Results* out) {
    return cache->OnForwardResolution(name, q, out);
  }
  static result_t Call(Main* resolver, const Name& name, const LookupParameters* options,
                       Results* out) {
    return resolver->Resolve(name, options, out);
  }
  static void Failed(IResolverEvents* cache, const Name& name, const LookupParameters* p) {
    cache->OnForwardResolutionFailed(name, p);
  }
  static void Resolved(IResolverEvents* cache, const Name& name, const LookupParameters* p,
                       const Results& results) {
    cache->OnForwardResolved(name, p, results);
  }
};

struct ReverseFrontTraits {
  using Main = IReverseLookuper;
  using Name = string_t;
  using Results = std::vector<wstring_t>;
  static constexpr clsid_t kResolverClass = class_ids::kReverseLookuper;

  template <class Front>
  class MainFacet : public IReverseLookuper {
   public:
    result_t Lookup(const string_t& address, const LookupParameters* options,
                    std::vector<wstring_t>* host_names) noexcept override {
      return static_cast<Front*>(this)->Ask(address, options, host_names);
    }

   protected:
    ~MainFacet() = default;
  };

  // An address needs no conversion, so the caller's own string is the key and no copy is made.
  static const Name& Key(const Name& name) { return name; }
  // The flag changes the form of the host names returned, so the cache has to be told about it.
  // Null options count as false.
  static bool Convert(const LookupParameters* options) {
    return options ? options->convertIdnToUnicode : false;
  }
  static result_t Query(IResolverEvents* cache, const Name& name, const CacheQueryParameters* q,
                        Results* out) {
    return cache->OnReverseLookup(name, q, out);
  }
  static result_t Call(Main* resolver, const Name& name, const LookupParameters* options,
                       Results* out) {
    return resolver->Lookup(name, options, out);
  }
  static void Failed(IResolverEvents* cache, const Name& name, const LookupParameters* p) {
    cache->OnReverseLookupFailed(name, p);
  }
  static void Resolved(IResolverEvents* cache, const Name& name, const LookupParameters* p,
                       const Results& results) {
    cache->OnReverseLookedUp(name, p, results);
  }
};

// Holds references to both the cache and the resolver. The time-out can be set through two
// interfaces, and each setter passes the value on through the resolver's interface of the same
// kind.
template <class Traits>
class CachingFront final
    : public ServiceObject<CachingFront<Traits>, typename Traits::template MainFacet<CachingFront<Traits>>,
                           TimeoutFacet<CachingFront<Traits>>, TimeoutPropertyFacet<CachingFront<Traits>>> {
  using Base = ServiceObject<CachingFront<Traits>, typename Traits::template MainFacet<CachingFront<Traits>>,
                             TimeoutFacet<CachingFront<Traits>>,
                             TimeoutPropertyFacet<CachingFront<Traits>>>;

 public:
  using Main = typename Traits::Main;
  using Name = typename Traits::Name;
  using Results = typename Traits::Results;

  explicit CachingFront(IServiceLocator* locator) : Base(locator) {}
  ~CachingFront();

  // Subscribes the cache to the resolver's late results (when it offers
  // them) and copies the resolver's time-out.
  result_t Initialise(Main* resolver, IResolverEvents* cache) noexcept;

  // Resolve or Lookup, by the traits.
  result_t Ask(const Name& name, const LookupParameters* options, Results* out) noexcept;

  result_t SetTimeoutThroughTimeout(const std::uint32_t* timeout_ms) noexcept;
  result_t SetTimeoutThroughProperty(const std::uint32_t* timeout_ms) noexcept;
  result_t GetTimeout(std::uint32_t* timeout_ms) noexcept override;

 private:
  InterfacePtr<IResolverEvents> cache_;
  InterfacePtr<Main> resolver_;
  // A copy of the resolver's time-out, sent along with each cache query. It is atomic because a
  // setter may run during a lookup on another thread; relaxed order is enough, as no other data
  // depends on it.
  std::atomic<std::uint32_t> timeout_ms_{0};
};

namespace {

// Reports a failure for the key on every way out that reported nothing.
template <class Traits>
class FailureReport {
 public:
  FailureReport(IResolverEvents* cache, const typename Traits::Name& name,
                const LookupParameters* parameters) noexcept
      : cache_(cache), name_(name), parameters_(parameters) {}
  // Runs on a failed return and on an exception alike. A null cache_ means that the outcome has
  // been reported and there is nothing left to say.
  ~FailureReport() {
    if (cache_) Traits::Failed(cache_, name_, parameters_);
  }
  FailureReport(const FailureReport&) = delete;
  FailureReport& operator=(const FailureReport&) = delete;

  // Disarms the destructor; call it once the lookup is known to have succeeded.
  void Reported() noexcept { cache_ = nullptr; }

 private:
  IResolverEvents* cache_;
  // A reference, like the parameter pointer beside it: both must outlive the report, which is why
  // Ask declares it after them.
  const typename Traits::Name& name_;
  const LookupParameters* parameters_;
};

}  // namespace

template <class Traits>
CachingFront<Traits>::~CachingFront() {
  // The resolver is null when Initialise never ran or its subscription failed, so there is nothing
  // to undo. After a later failure in Initialise it is still set, and the subscription is taken
  // back here. The members are released only after this body, so cache_ is still valid for the
  // call.
  if (!resolver_) return;
  InterfacePtr<IResolverEventSource> source;
  if (Succeeded(resolver_->QueryInterface(IResolverEventSource::kIid, source.OutVoid())))
    source->Unsubscribe(cache_.get());
}

template <class Traits>
result_t CachingFront<Traits>::Initialise(Main* resolver, IResolverEvents* cache) noexcept {
  // Both pointers are stored before the subscription, so that the destructor can undo it from then
  // on.
  resolver_.Assign(resolver);
  cache_.Assign(cache);
  InterfacePtr<IResolverEventSource> source;
  // The event source is optional: a resolver without it simply gets no subscription.
  if (Succeeded(resolver->QueryInterface(IResolverEventSource::kIid, source.OutVoid()))) {
    if (const result_t r = source->Subscribe(cache); Failed(r)) {
      resolver_ = nullptr;  // nothing to undo at destruction
      return r;
    }
  }
  // Unlike the event source, the time-out property is required, and a resolver without it makes
  // the front fail.
  InterfacePtr<IResolverTimeoutProperty> property;
  if (const result_t r = resolver->QueryInterface(IResolverTimeoutProperty::kIid, property.OutVoid());
      Failed(r))
    return r;
  std::uint32_t ms = 0;
  if (const result_t r = property->GetTimeout(&ms); Failed(r)) return r;
  timeout_ms_.store(ms, std::memory_order_relaxed);
  return results::kOk;
}

template <class Traits>
result_t CachingFront<Traits>::Ask(const Name& given, const LookupParameters* options,
                                   Results* out) noexcept {
  if (!out) return results::kInvalidArgument;
  // Ask is noexcept, so an exception that got past the guard, say from building the key, would end
  // the process.
  return Guarded(this->tracer(), "dnscache\t", [&]() -> result_t {
    // Null options become a maximum of 0 and the traits' conversion flag. This filled-in copy is
    // what the cache sees, both in the query and in the later reports, so the two agree.
    const CacheQueryParameters query{
        {options ? options->maxResults : 0, Traits::Convert(options), 0},
        timeout_ms_.load(std::memory_order_relaxed)};
    // For the forward traits this binds a temporary and extends its life to the end of the body;
    // for the reverse ones it refers to the caller's string.
    const Name& name = Traits::Key(given);
    const result_t r = Traits::Query(cache_.get(), name, &query, out);
    // Only kNotMatched means that the cache has no answer. Any other result is final, a failure
    // included, and the resolver is not asked.
    if (r != results::kNotMatched) return r;
    // Made only after a miss, so an answer that came from the cache is not reported back to it.
    FailureReport<Traits> report(cache_.get(), name, &query.lookup);
    // The resolver gets the caller's own options, possibly null, but the converted name.
    const result_t r2 = Traits::Call(resolver_.get(), name, options, out);
    if (Failed(r2)) return r2;  // the report says it failed
    // Disarmed before the results are passed on: if storing them throws, a lookup that succeeded
    // must not be recorded as failed.
    report.Reported();
    Traits::Resolved(cache_.get(), name, &query.lookup, *out);
    return results::kOk;
  });
}

template <class Traits>
result_t CachingFront<Traits>::SetTimeoutThroughTimeout(const std::uint32_t* timeout_ms) noexcept {
  if (!timeout_ms) return results::kInvalidArgument;
  // The copy is stored before the resolver is asked, so later cache queries use the new value even
  // when this call returns the resolver's error.
  timeout_ms_.store(*timeout_ms, std::memory_order_relaxed);
  InterfacePtr<IResolverTimeout> timeout;
  if (const result_t r = resolver_->QueryInterface(IResolverTimeout::kIid, timeout.OutVoid()); Failed(r))
    return r;
  return timeout->SetTimeout(timeout_ms);
}

// Differs from the setter above only in the resolver interface it goes through; the copy is again
// stored first.
template <class Traits>
result_t CachingFront<Traits>::SetTimeoutThroughProperty(const std::uint32_t* timeout_ms) noexcept {
  if (!timeout_ms) return results::kInvalidArgument;
  timeout_ms_.store(*timeout_ms, std::memory_order_relaxed);
  InterfacePtr<IResolverTimeoutProperty> property;
  if (const result_t r = resolver_->QueryInterface(IResolverTimeoutProperty::kIid, property.OutVoid());
      Failed(r))
    return r;
  return property->SetTimeout(timeout_ms);
}

// Asks the resolver instead of returning the copy, and refreshes the copy with the answer. A
// time-out changed directly on the resolver reaches the cache queries this way; on failure the
// copy stays as it was.
template <class Traits>
result_t CachingFront<Traits>::GetTimeout(std::uint32_t* timeout_ms) noexcept {
  if (!timeout_ms) return results::kInvalidArgument;
  InterfacePtr<IResolverTimeoutProperty> property;
  if (const result_t r = resolver_->QueryInterface(IResolverTimeoutProperty::kIid, property.OutVoid());
      Failed(r))
    return r;
  if (const result_t r = property->GetTimeout(timeout_ms); Failed(r)) return r;
  timeout_ms_.store(*timeout_ms, std::memory_order_relaxed);
  return results::kOk;
}

namespace {

template <class Traits>
result_t MakeFront(IServiceLocator* locator, typename Traits::Main* resolver, IResolverEvents* cache,
                   typename Traits::Main** out) noexcept {
  if (!ZUN_INTERNAL_CHECK(locator && resolver && cache && out)) return results::kInvalidArgument;
  *out = nullptr;
  CachingFront<Traits>* front = nullptr;
  if (const result_t r = CreateObject(locator, &front); Failed(r)) return r;
  // Takes over the reference from the creation without adding one. If Initialise fails, leaving
  // the function destroys the front; on success QueryInterface gives the caller a reference of its
  // own before this one goes.
  InterfacePtr<typename Traits::Main> hold = InterfacePtr<typename Traits::Main>::Adopt(front);
  if (const result_t r = front->Initialise(resolver, cache); Failed(r)) return r;
  return front->QueryInterface(Traits::Main::kIid, reinterpret_cast<void**>(out));
}

// A resolver of `class_id` through the locator's factory registry.
template <class I>
result_t CreateByClassId(IServiceLocator* locator, clsid_t class_id, InterfacePtr<I>& out) {
  // Goes from the locator to the registry, to the factory and to the instance; the first step that
  // fails ends the chain with its own code.
  InterfacePtr<IRootFactoryRegistry> registry;
  if (const result_t r = locator->GetInterface(IRootFactoryRegistry::kIid, 0, registry.OutVoid()); Failed(r))
    return r;
  InterfacePtr<IObjectFactory> factory;
  if (const result_t r = registry->GetFactory(class_id, factory.Out()); Failed(r)) return r;
  return factory->CreateInstance(locator, I::kIid, out.OutVoid());
}

template <class Traits>
result_t CreateFrontThroughLocator(IServiceLocator* locator, void** out) noexcept {
  using Main = typename Traits::Main;
  InterfacePtr<Main> resolver;
  if (const result_t r = CreateByClassId(locator, Traits::kResolverClass, resolver); Failed(r)) return r;
  InterfacePtr<IDnsCache> cache;
  if (const result_t r = locator->GetInterface(IDnsCache::kIid, 0, cache.OutVoid()); Failed(r)) return r;
  // The cache has a differently named method for each direction. The branch not taken is discarded
  // at compile time, which it must be, since its argument types do not fit.
  if constexpr (std::is_same_v<Main, IForwardResolver>)
    return cache->CreateCachingForwardResolver(resolver.get(), reinterpret_cast<Main**>(out));
  else
    return cache->CreateCachingReverseLookuper(resolver.get(), reinterpret_cast<Main**>(out));
}

}  // namespace

// The type of the resolver selects the overload and with it the traits; the work is the same for
// both.
result_t CreateCachingFront(IServiceLocator* locator, IForwardResolver* resolver,
                            IResolverEvents* cache, IForwardResolver** out) noexcept {
  return MakeFront<ForwardFrontTraits>(locator, resolver, cache, out);
}

result_t CreateCachingFront(IServiceLocator* locator, IReverseLookuper* resolver,
                            IResolverEvents* cache, IReverseLookuper** out) noexcept {
  return MakeFront<ReverseFrontTraits>(locator, resolver, cache, out);
}

result_t CachingResolversClass::CreateInstance(IServiceLocator* locator, iid_t iid,
                                               void** out) noexcept {
  if (!out) return results::kInvalidArgument;
  *out = nullptr;
  if (!ZUN_INTERNAL_CHECK(locator != nullptr)) return results::kInvalidArgument;
  // The requested interface selects the direction, so only these two ids can be served. Any other
  // id gets kNoInterface with the out pointer already null.
  if (iid == IForwardResolver::kIid) return CreateFrontThroughLocator<ForwardFrontTraits>(locator, out);
  if (iid == IReverseLookuper::kIid) return CreateFrontThroughLocator<ReverseFrontTraits>(locator, out);
  return results::kNoInterface;
}

}  // namespace zun::network_services::dns
