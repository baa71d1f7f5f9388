/*
 * Checks the cache object through its interfaces, and the caching fronts over scripted resolvers,
 * without a network. A front asks the cache first; on a miss its resolver is called and the
 * outcome reaches the cache, so the resolver's call count and the trace lines show who answered.
 * The events tests play the resolving caller themselves: OnForwardResolution puts a name in
 * progress, and a later report or Clear ends it for waiting threads. CacheFixture joins clock,
 * locator and cache, and has to outlive the fronts made from it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "network_services/source/dns/dns_cache/caching_fronts.h"
#include "network_services/source/dns/dns_cache/dns_cache.h"
#include "network_services/source/dns/dns_cache/tests/dns_cache_test_support.h"
#include "zun/rtl/static_factory.h"

namespace zun::network_services::dns {
namespace {

using zun::testing::ResolverLocator;
using zun::testing::ScriptedResolver;
using zun::testing::ShiftedClock;
using zun::testing::Texts;
using zun::testing::Wide;

// A cache on a shifted clock, served by the locator.
struct CacheFixture {
  CacheFixture() {
    EXPECT_EQ(CreateObject(&locator, &cache, clock), results::kOk);
    locator.cache.Assign(cache);
    EXPECT_EQ(cache->QueryInterface(IResolverEvents::kIid, events.OutVoid()), results::kOk);
  }
  // The pointers in events and in the locator are cleared before the reference the fixture got
  // from CreateObject is released, so neither is left pointing at the cache.
  ~CacheFixture() {
    events = nullptr;
    locator.cache = nullptr;
    cache->Release();
  }
  InterfacePtr<IForwardResolver> Front(ScriptedResolver& resolver) {
    InterfacePtr<IForwardResolver> front;
    EXPECT_EQ(cache->CreateCachingForwardResolver(&resolver, front.Out()), results::kOk);
    return front;
  }

  // The cache's tables work with a reference to the clock, so it is declared first and destroyed
  // last.
  ShiftedClock clock;
  ResolverLocator locator;
  DnsCache* cache = nullptr;
  InterfacePtr<IResolverEvents> events;
};

// No limit, no flag and 0 as the wait. That 0 does not mean return at once: the waiter tests below
// block with this same query until a report or Clear comes.
const CacheQueryParameters kQuery{{0, false, 0}, 0};

TEST(DnsCache, SettingsAndInterfaces) {
  CacheFixture f;
  DnsCacheSettings settings{1, 1, 1, 1};
  EXPECT_EQ(f.cache->GetSettings(&settings), results::kOk);
  // 864,000,000,000 units of 100 ns are a day, 36,000,000,000 an hour.
  EXPECT_EQ(settings.positiveTtl, 864'000'000'000ull);
  EXPECT_EQ(settings.negativeTtl, 36'000'000'000ull);
  EXPECT_EQ(settings.maxForwardEntries, 0u);
  EXPECT_EQ(settings.maxReverseEntries, 0u);
  EXPECT_EQ(f.cache->SetSettings(nullptr), results::kInvalidArgument);
  EXPECT_EQ(f.cache->GetSettings(nullptr), results::kInvalidArgument);
  // Lifetimes of 0 are kept, and mean a day and an hour.
  const DnsCacheSettings zero{0, 0, 0, 0};
  EXPECT_EQ(f.cache->SetSettings(&zero), results::kOk);
  EXPECT_EQ(f.cache->GetSettings(&settings), results::kOk);
  EXPECT_EQ(settings.positiveTtl, 0u);
  std::vector<string_t> out;
  // Puts the name in progress; a report for a name without an entry would change nothing and leave
  // no expiry to read.
  ASSERT_EQ(f.events->OnForwardResolution(Wide("a.test"), &kQuery, &out), results::kNotMatched);
  const std::uint64_t before = f.clock.Now();
  f.events->OnForwardResolved(Wide("a.test"), &kQuery.lookup, {string_t("192.0.2.1")});
  const auto expiry = f.cache->forward_table().Expiries().at(0).second;
  EXPECT_GE(expiry, before + 864'000'000'000ull);
  // The slack of 100,000,000 units is 10 s. It covers the counter's at most 65,536 units and the
  // time that passes between the two readings.
  EXPECT_LT(expiry, before + 864'000'000'000ull + 100'000'000);

  void* raw = nullptr;
  ASSERT_EQ(f.cache->QueryInterface(0, &raw), results::kOk);
  // IDnsCache is one of several interface bases, so the pointer is compared after the cast to that
  // base. Each successful query took a reference, which the Release gives back.
  EXPECT_EQ(raw, static_cast<IDnsCache*>(f.cache));
  f.cache->Release();
  for (iid_t iid : {IDnsCacheSettings::kIid, IDnsCacheSettingsProperty::kIid}) {
    ASSERT_EQ(f.cache->QueryInterface(iid, &raw), results::kOk);
    f.cache->Release();
  }
  EXPECT_EQ(f.cache->QueryInterface(IForwardResolver::kIid, &raw), results::kNoInterface);
  EXPECT_EQ(raw, nullptr);
}

// Hands out one scripted resolver as every object it makes.
class ScriptedFactory final : public zun::testing::StackObject<IObjectFactory> {
 public:
  explicit ScriptedFactory(ScriptedResolver& resolver) : resolver_(resolver) {}
  // Counts the call before the query, so a request for an interface the resolver lacks counts too.
  // The reference QueryInterface takes goes to the caller.
  result_t CreateInstance(IServiceLocator*, iid_t iid, void** out) override {
    ++made;
    return resolver_.QueryInterface(iid, out);
  }
  int made = 0;

 private:
  ScriptedResolver& resolver_;
};

TEST(DnsCache, FactoryGetterAndFrontsFactory) {
  IObjectFactory* factory = nullptr;
  EXPECT_EQ(GetDnsCacheFactory(0xf092c894, &factory), results::kNotImplemented);
  EXPECT_EQ(factory, nullptr);
  ASSERT_EQ(GetDnsCacheFactory(class_ids::kCachingResolvers, &factory), results::kOk);
  CacheFixture f;
  ScriptedResolver resolver;
  ScriptedFactory made(resolver);
  // A non-null start value shows that a refused request clears the pointer.
  void* raw = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(&f.locator, IDnsCache::kIid, &raw), results::kNoInterface);
  EXPECT_EQ(raw, nullptr);
  // No resolver class registered.
  EXPECT_EQ(factory->CreateInstance(&f.locator, IForwardResolver::kIid, &raw), results::kNotFound);
  f.locator.registry.RegisterFactory(class_ids::kForwardResolver, &made);
  ASSERT_EQ(factory->CreateInstance(&f.locator, IForwardResolver::kIid, &raw), results::kOk);
  // Adopt takes over the reference CreateInstance gave through raw; taking another would keep the
  // front alive past the null assignment below and fail the counts.
  auto front = InterfacePtr<IForwardResolver>::Adopt(static_cast<IForwardResolver*>(raw));
  EXPECT_EQ(made.made, 1);
  EXPECT_EQ(resolver.subscriptions, 1);
  std::vector<string_t> out;
  EXPECT_EQ(front->Resolve(Wide("a.test"), nullptr, &out), results::kOk);
  EXPECT_EQ(front->Resolve(Wide("a.test"), nullptr, &out), results::kOk);
  EXPECT_EQ(resolver.calls, 1);
  EXPECT_EQ(Texts(out), (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));
  EXPECT_EQ(f.locator.CountExact("dnscache\tfound in cache"), 1);
  front = nullptr;
  EXPECT_EQ(resolver.subscriptions, 0);
  EXPECT_EQ(resolver.refs(), 0u);
  // Without a cache served.
  f.locator.cache = nullptr;
  EXPECT_EQ(factory->CreateInstance(&f.locator, IForwardResolver::kIid, &raw), results::kNoInterface);
}

TEST(DnsCache, WaiterGetsTheResultsOfTheFirstCaller) {
  CacheFixture f;
  std::vector<string_t> out;
  ASSERT_EQ(f.events->OnForwardResolution(Wide("a.test"), &kQuery, &out), results::kNotMatched);
  result_t waited = results::kUnexpected;
  std::vector<string_t> theirs;
  std::thread waiter([&] { waited = f.events->OnForwardResolution(Wide("a.test"), &kQuery, &theirs); });
  while (f.locator.CountLines("query is in progress - waiting") == 0) std::this_thread::yield();
  // Reported once the trace shows the other caller waiting; earlier, that caller could find the
  // results at once and the wait would go untested.
  f.events->OnForwardResolved(Wide("a.test"), &kQuery.lookup, {string_t("192.0.2.7")});
  waiter.join();
  EXPECT_EQ(waited, results::kOk);
  EXPECT_EQ(Texts(theirs), std::vector<std::string>{"192.0.2.7"});
}

TEST(DnsCache, WaitRunsOutAsNotFound) {
  CacheFixture f;
  std::vector<string_t> out;
  ASSERT_EQ(f.events->OnForwardResolution(Wide("a.test"), &kQuery, &out), results::kNotMatched);
  // The first caller never reports, so the second one's wait, cut to 30, must run out; it gets
  // kNotFound although the name is still in progress.
  const CacheQueryParameters brief{{0, false, 0}, 30};
  EXPECT_EQ(f.events->OnForwardResolution(Wide("a.test"), &brief, &out), results::kNotFound);
  EXPECT_EQ(f.locator.CountLines("dnscache\tfound in cache - wasn`t resolved"), 1);
}

TEST(DnsCache, ClearDuringAResolution) {
  CacheFixture f;
  std::vector<string_t> out;
  ASSERT_EQ(f.events->OnForwardResolution(Wide("a.test"), &kQuery, &out), results::kNotMatched);
  result_t waited = results::kUnexpected;
  std::thread waiter([&] { waited = f.events->OnForwardResolution(Wide("a.test"), &kQuery, &out); });
  while (f.locator.CountLines("query is in progress - waiting") == 0) std::this_thread::yield();
  EXPECT_EQ(f.cache->Clear(), results::kOk);
  // The later success changes nothing; the waiter looks again and finds none.
  EXPECT_EQ(f.events->OnForwardResolved(Wide("a.test"), &kQuery.lookup, {string_t("192.0.2.7")}),
            results::kOk);
  waiter.join();
  EXPECT_EQ(waited, results::kNotFound);
  // The late report must not bring the name back: marking a name without an entry inserts nothing.
  EXPECT_EQ(f.cache->forward_table().size(), 0u);
}

TEST(DnsCache, ReverseTableIsItsOwn) {
  CacheFixture f;
  std::vector<wstring_t> names;
  const CacheQueryParameters unicode{{0, true, 0}, 0};
  EXPECT_EQ(f.events->OnReverseLookup(string_t("127.0.0.10"), &unicode, &names), results::kNotMatched);
  EXPECT_EQ(f.events->OnReverseLookedUp(string_t("127.0.0.10"), &unicode.lookup, {Wide("bücher.test")}),
            results::kOk);
  EXPECT_EQ(f.events->OnReverseLookup(string_t("127.0.0.10"), &unicode, &names), results::kOk);
  EXPECT_EQ(Texts(names), std::vector<std::string>{"bücher.test"});
  // The same address without the flag is a new entry, so this caller has to resolve although the
  // other entry is resolved.
  EXPECT_EQ(f.events->OnReverseLookup(string_t("127.0.0.10"), &kQuery, &names), results::kNotMatched);
  EXPECT_EQ(f.events->OnReverseLookupFailed(string_t("127.0.0.10"), &kQuery.lookup), results::kOk);
  EXPECT_EQ(f.events->OnReverseLookup(string_t("127.0.0.10"), &kQuery, &names), results::kNotFound);
  EXPECT_EQ(f.cache->forward_table().size(), 0u);
  EXPECT_EQ(f.events->OnForwardResolution(Wide("a"), &kQuery, nullptr), results::kInvalidArgument);
}

TEST(CachingFront, MissThenHitThenFailedUntilExpiry) {
  CacheFixture f;
  ScriptedResolver resolver;
  auto front = f.Front(resolver);
  std::vector<string_t> out;
  // The default script gives two addresses, fewer than the limit of 5, so the results are complete
  // and the repeated request does not re-arm the entry.
  const LookupParameters options{5, true, 0};
  EXPECT_EQ(front->Resolve(Wide("a.test"), &options, &out), results::kOk);
  EXPECT_EQ(resolver.last_parameters, &options);  // the caller's own record
  EXPECT_EQ(front->Resolve(Wide("a.test"), &options, &out), results::kOk);
  EXPECT_EQ(resolver.calls, 1);
  // The forward front asks without convertIdnToUnicode: one entry.
  EXPECT_EQ(f.cache->forward_table().size(), 1u);
  EXPECT_EQ(front->Resolve(Wide("b.test"), nullptr, &out), results::kOk);
  EXPECT_EQ(resolver.last_parameters, nullptr);

  resolver.script = [](std::vector<string_t>*) { return results::kNotFound; };
  EXPECT_EQ(front->Resolve(Wide("bad.test"), nullptr, &out), results::kNotFound);
  resolver.script = [](std::vector<string_t>*) { return results::kUnspecified; };
  EXPECT_EQ(front->Resolve(Wide("worse.test"), nullptr, &out), results::kUnspecified);
  // Stored failures lose their code: a name that failed with kUnspecified also comes back as
  // kNotFound until it expires.
  EXPECT_EQ(front->Resolve(Wide("bad.test"), nullptr, &out), results::kNotFound);
  EXPECT_EQ(front->Resolve(Wide("worse.test"), nullptr, &out), results::kNotFound);
  // One call each for a.test, b.test, bad.test and worse.test; the three repeated requests were
  // answered from the cache.
  EXPECT_EQ(resolver.calls, 4);
  f.clock.Advance(36'000'000'000ull + 0x10001);
  // The script still returns kUnspecified, so this code, unlike the stored kNotFound, proves that
  // the resolver was asked again.
  EXPECT_EQ(front->Resolve(Wide("bad.test"), nullptr, &out), results::kUnspecified);
  EXPECT_EQ(resolver.calls, 5);
}

// A non-ASCII name is the cache's key and the resolver's question in its
// ASCII form, the form late answers come under.
TEST(CachingFront, AsksInternationalNamesInAsciiForm) {
  CacheFixture f;
  ScriptedResolver resolver;
  auto front = f.Front(resolver);
  std::vector<string_t> out;
  EXPECT_EQ(front->Resolve(Wide("bücher.test"), nullptr, &out), results::kOk);
  EXPECT_EQ(resolver.last_host, "xn--bcher-kva.test");
  EXPECT_EQ(Narrow(f.cache->forward_table().Expiries().at(0).first.view()), "xn--bcher-kva.test");
  // A name that does not convert (a lone surrogate) is used as given.
  const char16_t lone[] = {u'a', 0xD800, u'.', u't', 0};
  EXPECT_EQ(front->Resolve(wstring_t(lone), nullptr, &out), results::kOk);
  EXPECT_EQ(f.cache->forward_table().size(), 2u);
}

// An exception after the cache handed the request back still reports the
// failure, so the name is not left in progress for a day.
TEST(CachingFront, ExceptionAfterHandBackReportsFailure) {
  CacheFixture f;
  ScriptedResolver resolver;
  auto front = f.Front(resolver);
  // The return type is spelled out because the body only throws and would otherwise be deduced as
  // void.
  resolver.script = [](std::vector<string_t>*) -> result_t { throw std::runtime_error("lost"); };
  std::vector<string_t> out;
  EXPECT_EQ(front->Resolve(Wide("a.test"), nullptr, &out), ResultCode(0x80000072));
  // Failed, not in progress: the next caller is answered at once.
  const CacheQueryParameters brief{{0, false, 0}, 5000};
  // The 5000 bounds the wait, so a name left in progress ends in a failed test and not in a hang.
  // A wait that runs out also gives kNotFound, so the trace count below is what tells the two
  // cases apart.
  EXPECT_EQ(f.events->OnForwardResolution(Wide("a.test"), &brief, &out), results::kNotFound);
  EXPECT_EQ(f.locator.CountLines("query is in progress - waiting"), 0);
}

// A reverse lookuper with a time-out property (or without, `property`).
struct ScriptedReverse final : zun::testing::StackObject<IReverseLookuper>, IResolverTimeoutProperty {
  using Base = zun::testing::StackObject<IReverseLookuper>;
  // Both interfaces count in Base, so refs() sees the references taken through either.
  std::uint32_t AddRef() override { return Base::AddRef(); }
  std::uint32_t Release() override { return Base::Release(); }
  // With property off the request falls through to Base, which does not offer the interface, and
  // creating a front then fails.
  result_t QueryInterface(iid_t iid, void** out) override {
    if (iid == IResolverTimeoutProperty::kIid && property) {
      *out = static_cast<IResolverTimeoutProperty*>(this);
      AddRef();
      return results::kOk;
    }
    return Base::QueryInterface(iid, out);
  }
  // Keeps the pointer and not a copy, so that a test can check that the caller's own record was
  // passed; the tests compare it and do not read through it.
  result_t Lookup(const string_t&, const LookupParameters* options,
                  std::vector<wstring_t>* names) override {
    ++calls;
    last_options = options;
    *names = {Wide("svc.test")};
    return results::kOk;
  }
  result_t SetTimeout(const std::uint32_t*) override { return results::kOk; }
  result_t GetTimeout(std::uint32_t* ms) override { return *ms = 0, results::kOk; }
  int calls = 0;
  const LookupParameters* last_options = nullptr;
  bool property = true;
};

TEST(CachingFront, ReverseFrontPassesTheConvertFlag) {
  CacheFixture f;
  ScriptedReverse reverse;
  {
    // Held in an inner scope, so that the front is gone before the reference count is checked at
    // the end.
    InterfacePtr<IReverseLookuper> front;
    ASSERT_EQ(f.cache->CreateCachingReverseLookuper(&reverse, front.Out()), results::kOk);
    std::vector<wstring_t> names;
    const LookupParameters unicode{0, true, 0};
    EXPECT_EQ(front->Lookup(string_t("127.0.0.9"), &unicode, &names), results::kOk);
    EXPECT_EQ(reverse.last_options, &unicode);
    EXPECT_EQ(front->Lookup(string_t("127.0.0.9"), &unicode, &names), results::kOk);
    EXPECT_EQ(reverse.calls, 1);
    // Without the flag it is another entry.
    EXPECT_EQ(front->Lookup(string_t("127.0.0.9"), nullptr, &names), results::kOk);
    EXPECT_EQ(reverse.calls, 2);
    EXPECT_EQ(f.cache->reverse_table().size(), 2u);
    EXPECT_EQ(Texts(names), std::vector<std::string>{"svc.test"});
  }
  // Without IResolverTimeoutProperty no front is made.
  reverse.property = false;
  InterfacePtr<IReverseLookuper> none;
  // A refused creation has to give back each reference it took on the way, as refs() shows below.
  EXPECT_EQ(f.cache->CreateCachingReverseLookuper(&reverse, none.Out()), results::kNoInterface);
  EXPECT_FALSE(none);
  EXPECT_EQ(reverse.refs(), 0u);
}

TEST(CachingFront, TimeoutOperationsTable) {
  CacheFixture f;
  ScriptedResolver resolver;
  resolver.timeout = 700;
  auto front = f.Front(resolver);
  InterfacePtr<IResolverTimeout> timeout;
  InterfacePtr<IResolverTimeoutProperty> property;
  ASSERT_EQ(front->QueryInterface(IResolverTimeout::kIid, timeout.OutVoid()), results::kOk);
  ASSERT_EQ(front->QueryInterface(IResolverTimeoutProperty::kIid, property.OutVoid()), results::kOk);
  const std::uint32_t v = 1500;
  std::uint32_t got = 0;
  struct Step {
    const char* what;
    std::function<result_t()> call;
    result_t expected;
    std::uint32_t resolver_after;
  };
  const Step steps[] = {
      {"timeout null", [&] { return timeout->SetTimeout(nullptr); }, results::kInvalidArgument, 700},
      {"property null", [&] { return property->SetTimeout(nullptr); }, results::kInvalidArgument, 700},
      {"get null", [&] { return property->GetTimeout(nullptr); }, results::kInvalidArgument, 700},
      {"timeout set", [&] { return timeout->SetTimeout(&v); }, results::kOk, 1500},
      {"resolver changes", [&] { return resolver.timeout = 90, results::kOk; }, results::kOk, 90},
      {"get refreshes", [&] { return property->GetTimeout(&got); }, results::kOk, 90},
      {"property set", [&] { return property->SetTimeout(&v); }, results::kOk, 1500},
  };
  // The steps run in order and build on each other: 700 survives the three null calls, 1500 is
  // set, the resolver itself moves to 90, GetTimeout fetches that and SetTimeout puts 1500 back.
  for (const Step& step : steps) {
    EXPECT_EQ(step.call(), step.expected) << step.what;
    EXPECT_EQ(resolver.timeout, step.resolver_after) << step.what;
  }
  EXPECT_EQ(got, 90u);
  // The copy the front asks the cache with follows the last operation.
  resolver.answer_timeout = false;
  // The front does not keep the setting to itself: when the resolver no longer offers the
  // interface, the caller gets kNoInterface.
  EXPECT_EQ(timeout->SetTimeout(&v), results::kNoInterface);
  resolver.answer_property = false;
  EXPECT_EQ(property->GetTimeout(&got), results::kNoInterface);

  ScriptedResolver refusing;
  refusing.subscribe_answer = results::kUnspecified;
  InterfacePtr<IForwardResolver> none;
  EXPECT_EQ(f.cache->CreateCachingForwardResolver(&refusing, none.Out()), results::kUnspecified);
  EXPECT_EQ(refusing.refs(), 0u);
  ScriptedResolver silent;
  silent.answer_source = false;  // used without a subscription
  EXPECT_EQ(f.cache->CreateCachingForwardResolver(&silent, none.Out()), results::kOk);
  // silent is declared after none and so destroyed before it; the front is released here, while
  // its resolver still exists.
  none = nullptr;
}

}  // namespace
}  // namespace zun::network_services::dns
