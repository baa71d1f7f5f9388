#include <gtest/gtest.h>

#include <atomic>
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

// Rounds of query, report and wait: no waiter may sleep through the report
// it waits for (it would run out of its wait and answer 0x8000004c).
TEST(DnsCacheThreads, NoWaiterMissesACompletion) {
  ResolverLocator locator;
  locator.tracer.set_max_level(300);
  DnsCache* cache = nullptr;
  ASSERT_EQ(CreateObject(&locator, &cache), results::kOk);
  InterfacePtr<IResolverEvents> events;
  ASSERT_EQ(cache->QueryInterface(IResolverEvents::kIid, events.OutVoid()), results::kOk);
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
  events = nullptr;
  cache->Release();
}

}  // namespace
}  // namespace zun::network_services::dns
