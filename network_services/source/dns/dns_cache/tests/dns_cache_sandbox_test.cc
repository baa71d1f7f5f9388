/*
 * Runs a caching front over a real ForwardResolver against a DNS server started in a network
 * sandbox, and checks what reaches the server and what the cache answers itself. RealFront builds
 * the chain: Resolve goes to the front, which asks the cache and passes a miss on to the resolver.
 * The tests tell a cached answer from a resolved one by the trace lines the locator collects and,
 * with dnsmasq, by the query log. The server has to be started before the first Resolve.
 */
#include <gtest/gtest.h>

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

// A cache and a front over a real ForwardResolver.
struct RealFront {
  RealFront() {
    EXPECT_EQ(CreateObject(&locator, &cache), results::kOk);
    InterfacePtr<IForwardResolver> resolver;
    EXPECT_EQ(CreateInstance<ForwardResolver>(&locator, IForwardResolver::kIid, resolver.OutVoid()),
              results::kOk);
    EXPECT_EQ(cache->CreateCachingForwardResolver(resolver.get(), front.Out()), results::kOk);
  }
  // The front is let go before the fixture's own reference to the cache. The locator is declared
  // first, so it is destroyed after both and can still take their trace lines.
  ~RealFront() {
    front = nullptr;
    cache->Release();
  }
  // Waits at most 5 s for `count` trace lines with `text`.
  bool WaitForLines(const std::string& text, int count) {
    for (int i = 0; i < 500; ++i) {
      if (locator.CountLines(text) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  ResolverLocator locator;
  DnsCache* cache = nullptr;
  InterfacePtr<IForwardResolver> front;
};

TEST(DnsCacheSandbox, SecondRequestIsAnsweredFromTheCache) {
  RunInNetworkSandbox(NetworkSandboxOptions{}, [](NetworkSandbox& box) {
    const auto dnsmasq = box.StartDnsmasq({"--host-record=svc.test,127.0.0.9,::9",
                                           "--host-record=xn--bcher-kva.test,127.0.0.10",
                                           "--local=/test/", "--log-queries"});
    RealFront f;
    std::vector<string_t> out;
    // The first round leaves one resolved and one failed entry; the second must be answered from
    // both without a query to the server.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(f.front->Resolve(Wide("svc.test"), nullptr, &out), results::kOk);
      EXPECT_EQ(Texts(out), (std::vector<std::string>{"127.0.0.9", "::9"}));
      EXPECT_EQ(f.front->Resolve(Wide("nowhere.test"), nullptr, &out), results::kNotFound);
    }
    // Only the second svc.test counts here: the answer from the failed entry of nowhere.test does
    // not add this exact line.
    EXPECT_EQ(f.locator.CountExact("dnscache\tfound in cache"), 1);
    const std::string log = NetworkSandbox::ReadLog(dnsmasq);
    EXPECT_EQ(Count(log, "query[A] svc.test"), 1) << log;
    EXPECT_EQ(Count(log, "query[A] nowhere.test"), 1) << log;
  });
}

// The responder answers after 400 ms: the caller's wait of 50 ms runs out,
// the front marks the name failed, and the late answer heals the entry.
TEST(DnsCacheSandbox, LateAnswerHealsTheFailedEntry) {
  RunInNetworkSandbox(NetworkSandboxOptions{}, [](NetworkSandbox& box) {
    const auto responder = box.StartPythonResponder(ZUN_DNS_RESPONDER, {"127.0.0.1", "delayed"});
    RealFront f;
    const std::uint32_t ms = 50;
    InterfacePtr<IResolverTimeout> timeout;
    ASSERT_EQ(f.front->QueryInterface(IResolverTimeout::kIid, timeout.OutVoid()), results::kOk);
    ASSERT_EQ(timeout->SetTimeout(&ms), results::kOk);
    for (const char* name : {"svc.test", "bücher.test"}) {
      SCOPED_TRACE(name);
      std::vector<string_t> out;
      EXPECT_EQ(f.front->Resolve(Wide(name), nullptr, &out), results::kTimeout);
      // This call meets the failed entry left by the first one, so its code is kNotFound and no
      // longer kTimeout.
      EXPECT_EQ(f.front->Resolve(Wide(name), nullptr, &out), results::kNotFound);
      const std::string ascii = std::string(name) == "svc.test" ? "svc.test" : "xn--bcher-kva.test";
      // The late answer is reported under the ASCII form. Asking again before this line is traced
      // could still meet the failed entry.
      ASSERT_TRUE(f.WaitForLines("dnscache\tsucceeded forward resolution of " + ascii, 1));
      // One locator serves both names, so hits are counted from here and not from 0.
      const int hits = f.locator.CountExact("dnscache\tfound in cache");
      EXPECT_EQ(f.front->Resolve(Wide(name), nullptr, &out), results::kOk);
      EXPECT_EQ(Texts(out), (std::vector<std::string>{"127.0.0.9", "::9"}));
      EXPECT_EQ(f.locator.CountExact("dnscache\tfound in cache"), hits + 1);
    }
    (void)responder;
  });
}

TEST(DnsCacheSandbox, ServerFailureCachesNothingAsResolved) {
  RunInNetworkSandbox(NetworkSandboxOptions{}, [](NetworkSandbox& box) {
    box.StartPythonResponder(ZUN_DNS_RESPONDER, {"127.0.0.1", "servfail"});
    RealFront f;
    std::vector<string_t> out;
    // The resolver's own code goes to the first caller; the second gets kNotFound from the failed
    // entry.
    EXPECT_EQ(f.front->Resolve(Wide("svc.test"), nullptr, &out), results::kUnspecified);
    EXPECT_EQ(f.front->Resolve(Wide("svc.test"), nullptr, &out), results::kNotFound);
    EXPECT_EQ(f.cache->forward_table().FindEntry(LookupParameters{}, Wide("svc.test"), out),
              results::kNotFound);
    EXPECT_EQ(f.locator.CountLines("dnscache\tsucceeded forward resolution"), 0);
  });
}

}  // namespace
}  // namespace zun::network_services::dns
