#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "network_services/source/dns/dns_cache/dns_cache.h"
#include "network_services/source/dns/dns_cache/tests/dns_cache_test_support.h"
#include "network_services/source/dns/resolver/forward_resolver.h"
#include "network_services/testing/network_sandbox/network_sandbox.h"

namespace zun::network_services::dns {
namespace {

using zun::testing::NetworkSandbox;
using zun::testing::NetworkSandboxOptions;
using zun::testing::ResolverLocator;
using zun::testing::RunInNetworkSandbox;
using zun::testing::Texts;
using zun::testing::Wide;
using zun::testing::Count;

// Sixteen callers of one new name share one resolution.
TEST(DnsCacheThreads, SixteenCallersOneResolution) {
  RunInNetworkSandbox(NetworkSandboxOptions{}, [](NetworkSandbox& box) {
    const auto dnsmasq = box.StartDnsmasq({"--host-record=svc.test,127.0.0.9,::9",
                                           "--local=/test/", "--log-queries"});
    ResolverLocator locator;
    DnsCache* cache = nullptr;
    ASSERT_EQ(CreateObject(&locator, &cache), results::kOk);
    {
      InterfacePtr<IForwardResolver> resolver, front;
      ASSERT_EQ(CreateInstance<ForwardResolver>(&locator, IForwardResolver::kIid, resolver.OutVoid()),
                results::kOk);
      ASSERT_EQ(cache->CreateCachingForwardResolver(resolver.get(), front.Out()), results::kOk);
      constexpr int kThreads = 16;
      std::atomic<int> ready{0};
      std::vector<std::vector<std::string>> lists(kThreads);
      std::vector<result_t> answers(kThreads, results::kUnexpected);
      std::vector<std::thread> threads;
      for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
          ++ready;
          while (ready.load() < kThreads) std::this_thread::yield();
          std::vector<string_t> out;
          answers[i] = front->Resolve(Wide("svc.test"), nullptr, &out);
          lists[i] = Texts(out);
        });
      }
      for (auto& t : threads) t.join();
      for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(answers[i], results::kOk) << i;
        EXPECT_EQ(lists[i], (std::vector<std::string>{"127.0.0.9", "::9"})) << i;
      }
    }
    cache->Release();
    const std::string log = NetworkSandbox::ReadLog(dnsmasq);
    EXPECT_EQ(Count(log, "query[A] svc.test"), 1) << log;
    EXPECT_EQ(Count(log, "query[AAAA] svc.test"), 1) << log;
  });
}

// A cache and its events interface, tracing errors only.
struct QuietCache {
  QuietCache() {
    locator.tracer.set_max_level(300);
    if (CreateObject(&locator, &cache) == results::kOk)
      cache->QueryInterface(IResolverEvents::kIid, events.OutVoid());
  }
  ~QuietCache() {
    events = nullptr;
    if (cache) cache->Release();
  }
  ResolverLocator locator;
  DnsCache* cache = nullptr;
  InterfacePtr<IResolverEvents> events;
};

// Rounds of query, report and wait: no waiter may sleep through the report
// it waits for (it would run out of its wait and answer 0x8000004c).
TEST(DnsCacheThreads, NoWaiterMissesACompletion) {
  QuietCache quiet;
  ASSERT_NE(quiet.events.get(), nullptr);
  IResolverEvents* events = quiet.events.get();
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000 / kThreads;
  const CacheQueryParameters query{{0, false, 0}, 20000};
  std::atomic<int> missed{0}, resolved{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      std::vector<string_t> out;
      for (int round = 0; round < kRounds; ++round) {
        const wstring_t name = Wide(("n" + std::to_string(round)).c_str());
        const result_t r = events->OnForwardResolution(name, &query, &out);
        if (r == results::kNotMatched) {
          ++resolved;
          std::this_thread::yield();
          events->OnForwardResolved(name, &query.lookup, {string_t("192.0.2.1")});
        } else if (r != results::kOk) {
          ++missed;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(missed.load(), 0);
  EXPECT_EQ(resolved.load(), kRounds);
}

// Hits on many names while entries expire, are re-armed, recycled for other
// names, evicted by a small limit and cleared: every answer is the list of
// its own name, and every code is one a query may give.
TEST(DnsCacheThreads, HitsRaceExpiryEvictionAndClear) {
  QuietCache quiet;
  ASSERT_NE(quiet.events.get(), nullptr);
  IResolverEvents* events = quiet.events.get();
  constexpr int kThreads = 8;
  constexpr int kRounds = 3000;
  constexpr int kNames = 97;
  const CacheQueryParameters query{{0, false, 0}, 20000};
  const auto list_of = [](int name) {
    return std::vector<string_t>{string_t(("192.0.2." + std::to_string(name)).c_str()),
                                 string_t(("2001:db8::" + std::to_string(name)).c_str())};
  };
  std::atomic<int> wrong{0}, done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<string_t> out;
      for (int round = 0; round < kRounds; ++round) {
        const int name = (round * 7 + t * 13) % kNames;
        const wstring_t host = Wide(("h" + std::to_string(name) + ".test").c_str());
        out.clear();
        const result_t r = events->OnForwardResolution(host, &query, &out);
        if (r == results::kNotMatched) {
          events->OnForwardResolved(host, &query.lookup, list_of(name));
        } else if (r == results::kOk) {
          if (Texts(out) != Texts(list_of(name))) ++wrong;
        } else if (r != results::kNotFound) {  // cleared or expired while waited for
          ++wrong;
        }
      }
      ++done;
    });
  }
  // Lifetimes of 1 ms, and limits that come and go.
  std::uint32_t limit = 0;
  while (done.load() < kThreads) {
    const DnsCacheSettings settings{10'000, 10'000, limit, 0};
    quiet.cache->SetSettings(&settings);
    limit = limit == 0 ? 16 : limit == 16 ? 64 : 0;
    if (limit == 0) quiet.cache->Clear();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace zun::network_services::dns
