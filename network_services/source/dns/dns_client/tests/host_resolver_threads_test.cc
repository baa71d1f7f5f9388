// Several threads resolve through one object at once (numeric hosts: no
// packet is sent); the object's start-up flag is shared by them.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "network_services/source/dns/dns_client/tests/host_resolver_support.h"

namespace zun::network_services::dns {
namespace {

TEST(HostResolverThreads, ResolvesOnManyThreadsAtOnce) {
  testing::ResolverHarness harness;
  std::vector<std::thread> threads;
  std::vector<int> failures(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string host = t % 2 ? "2001:db8::" + std::to_string(i) : "192.0.2." + std::to_string(i);
        const testing::Resolution r = harness.Resolve(host);
        if (r.result != 0 || r.addresses != std::vector<std::string>{host}) ++failures[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(8));
}

}  // namespace
}  // namespace zun::network_services::dns
