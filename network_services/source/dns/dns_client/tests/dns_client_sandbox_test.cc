// The DNS client against real servers: dnsmasq and a scripted python3
// responder, inside the network sandbox.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network_services/source/dns/dns_client/tests/host_resolver_support.h"
#include "network_services/testing/network_sandbox/network_sandbox.h"

namespace zun::network_services::dns {
namespace {

using testing::Resolution;
using testing::ResolverHarness;
using zun::testing::NetworkSandbox;
using zun::testing::NetworkSandboxOptions;
using zun::testing::RunInNetworkSandbox;

// The client writes IPv6 addresses in full, eight groups of four digits, so "::9" comes back as
// this.
const std::string kIPv6Nine = "0000:0000:0000:0000:0000:0000:0000:0009";

// The pair of queries gives both addresses, IPv4 first since the A answer is parsed before the
// AAAA query goes out, and the TTL is the 300 of --local-ttl.
TEST(DnsClientSandbox, ResolvesThroughDnsmasq) {
  RunInNetworkSandbox({}, [](NetworkSandbox& box) {
    box.StartDnsmasq({"--host-record=svc.test,127.0.0.9,::9", "--local-ttl=300",
                      "--log-queries"});
    ResolverHarness harness;
    const Resolution found = harness.Resolve("svc.test");
    EXPECT_EQ(found.result, 0) << harness.Trace();
    EXPECT_EQ(found.addresses, (std::vector<std::string>{"127.0.0.9", kIPv6Nine}));
    EXPECT_EQ(found.ttl, 300u);
    EXPECT_TRUE(harness.Traced("dnsclnt\tQzDnsInfo::We have 1 DNS servers"));
    EXPECT_TRUE(harness.Traced("dnsclnt\tQzDnsInfo::Finished processing of 127.0.0.1"));

    const Resolution unknown = harness.Resolve("nothing.test");
    // The number 11001 does not reach the caller, who gets kUnspecified when a resolution fails;
    // the trace is where it can be checked.
    EXPECT_EQ(unknown.result, results::kUnspecified);
    EXPECT_TRUE(unknown.addresses.empty());
    EXPECT_TRUE(harness.Traced("dnsclnt\tQzDnsInfo::Resolve return 11001"));
  });
}

// One case per mode of the responder: what a resolution of svc.test gives.
TEST(DnsClientSandbox, ReadsWhatTheResponderSends) {
  // The failing modes keep the TTL of 0xFFFFFFFF that the QzDnsInfo constructor sets. In
  // "servfail-a" the refused A query does not stop the AAAA query, whose address is enough for
  // success; in "short" the exception is caught and the empty list becomes the failure.
  const struct {
    const char* mode;
    result_t result;
    std::vector<std::string> addresses;
    std::uint32_t ttl;
    const char* trace;  // a line the resolution writes
  } kCases[] = {
      {"cname", 0, {"127.0.0.7"}, 300, "Process response from 127.0.0.1"},
      {"ttl", 0, {"127.0.0.9", "2001:0DB8:0000:0000:0000:0000:0000:0001"}, 60, ""},
      {"rcode3", results::kUnspecified, {}, 0xFFFFFFFF,
       "dnsclnt\tQzDnsInfo::ParseAnswer: incorrect response code3"},
      {"short", results::kUnspecified, {}, 0xFFFFFFFF,
       "dnsclnt\tQzDnsInfo::HarvestInfo RuntimeError: RuntimeError - . At resolver(625)"},
      {"wrong-id", 0, {"127.0.0.9"}, 300, ""},
      {"other-question", 0, {kIPv6Nine}, 300,
       "dnsclnt\tQzDnsInfo::ParseAnswer: response to another question"},
      {"off-chain", 0, {"127.0.0.9"}, 300, ""},
      {"servfail-a", 0, {kIPv6Nine}, 300,
       "dnsclnt\tQzDnsInfo::ParseAnswer: incorrect response code2"},
      {"silent", results::kUnspecified, {}, 0xFFFFFFFF, "dnsclnt\tQzDnsInfo::Timeout exhausted"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    RunInNetworkSandbox({}, [&](NetworkSandbox& box) {
      box.StartPythonResponder(ZUN_DNS_RESPONDER, {"127.0.0.1", c.mode});
      // A harness per mode, so that a trace line is looked for in this resolution alone.
      ResolverHarness harness;
      // 300 ms gives a budget of 295, which "silent" waits out in full.
      const Resolution r = harness.Resolve("svc.test", 300);
      EXPECT_EQ(r.result, c.result) << harness.Trace();
      EXPECT_EQ(r.addresses, c.addresses);
      EXPECT_EQ(r.ttl, c.ttl);
      EXPECT_TRUE(harness.Traced(c.trace)) << harness.Trace();
    });
  }
}

// Both spellings must give the same bytes, since the closing dot is taken off before encoding.
TEST(DnsClientSandbox, SendsTheQueryBytesOfTheName) {
  RunInNetworkSandbox({}, [](NetworkSandbox& box) {
    zun::testing::SandboxPeer peer =
        box.StartPythonResponder(ZUN_DNS_RESPONDER, {"127.0.0.1", "normal"});
    ResolverHarness harness;
    EXPECT_EQ(harness.Resolve("a.b").result, 0);
    EXPECT_EQ(harness.Resolve("a.b.").result, 0);
    // Each query as the responder received it, ID first.
    const std::string log = NetworkSandbox::ReadLog(peer);
    std::vector<std::string> queries;
    for (std::size_t at = 0; at < log.size();) {
      // Without a final newline end is npos, and substr takes the rest of the log.
      const std::size_t end = log.find('\n', at);
      queries.push_back(log.substr(at, end - at));
      at = end == std::string::npos ? log.size() : end + 1;
    }
    // Two resolutions with an A and an AAAA query each.
    ASSERT_EQ(queries.size(), 4u) << log;
    for (std::size_t i = 0; i < queries.size(); ++i) {
      SCOPED_TRACE(queries[i]);
      // Header 12, name 5, QTYPE and QCLASS 4 make 21 bytes, at two hex digits each.
      ASSERT_EQ(queries[i].size(), 42u);  // 21 bytes
      // Flags, counts, 1 "a" 1 "b" 0, then QTYPE (A, then AAAA) and QCLASS.
      const std::string qtype = i % 2 == 0 ? "0001" : "001c";
      EXPECT_EQ(queries[i].substr(4), "01000001000000000000016101620" "0" + qtype + "0001");
    }
    // Fresh IDs.
    EXPECT_NE(queries[0].substr(0, 4), queries[2].substr(0, 4));
  });
}

// The long time-out tells the two ways out apart: the silent server would hold the loop for 4995
// ms, but the first server, finished with answers, sets done and ends it.
TEST(DnsClientSandbox, EndsWithTheFirstServerThatAnsweredBoth) {
  NetworkSandboxOptions options;
  options.extra_addresses = {"127.0.0.2"};
  options.resolv_conf = "nameserver 127.0.0.1\nnameserver 127.0.0.2\n";
  RunInNetworkSandbox(options, [](NetworkSandbox& box) {
    box.StartPythonResponder(ZUN_DNS_RESPONDER, {"127.0.0.1", "normal"});
    box.StartPythonResponder(ZUN_DNS_RESPONDER, {"127.0.0.2", "silent"}, "127.0.0.2");
    ResolverHarness harness;
    const Resolution r = harness.Resolve("svc.test", 5000);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.addresses, (std::vector<std::string>{"127.0.0.9", kIPv6Nine}));
    EXPECT_TRUE(harness.Traced("dnsclnt\tQzDnsInfo::We have 2 DNS servers"));
    EXPECT_TRUE(harness.Traced("dnsclnt\tQzDnsInfo::Send query to 127.0.0.2"));
    EXPECT_TRUE(harness.Traced("dnsclnt\tQzDnsInfo::Finished processing of 127.0.0.1"));
    EXPECT_TRUE(harness.Traced("dnsclnt\tQzDnsInfo::Waiting for 1 pending queries"));
    EXPECT_FALSE(harness.Traced("Timeout exhausted")) << harness.Trace();
  });
}

TEST(DnsClientSandbox, GivesUpOnAClosedPortAndAsksTheOthers) {
  NetworkSandboxOptions options;
  options.extra_addresses = {"127.0.0.2"};
  options.resolv_conf = "nameserver 127.0.0.3\nnameserver ::1\nnameserver 127.0.0.2\n";
  RunInNetworkSandbox(options, [](NetworkSandbox& box) {
    box.StartPythonResponder(ZUN_DNS_RESPONDER, {"127.0.0.2", "normal"}, "127.0.0.2");
    ResolverHarness harness;
    const Resolution r = harness.Resolve("svc.test", 2000);
    EXPECT_EQ(r.result, 0) << harness.Trace();
    EXPECT_EQ(r.addresses, (std::vector<std::string>{"127.0.0.9", kIPv6Nine}));
    // The IPv6 line is skipped; nobody listens on 127.0.0.3.
    EXPECT_TRUE(harness.Traced("dnsclnt\tQzDnsInfo::We have 2 DNS servers"));
    // Linux reports the refused datagram as an error on the connected UDP socket, which ends this
    // server without waiting out the time.
    EXPECT_TRUE(harness.Traced(
        "dnsclnt\tQzDnsInfo::Unrecoverable error in communication with 127.0.0.3, error 10054"))
        << harness.Trace();
  });
}

}  // namespace
}  // namespace zun::network_services::dns
