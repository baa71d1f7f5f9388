// The DNS client where no packet is sent: numeric hosts, names that cannot be
// asked, missing servers, a budget too short to send, the front's object.
#include "network_services/source/dns/dns_client/host_resolver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "network_services/source/dns/dns_client/qz_dns_info.h"
#include "network_services/source/dns/dns_client/tests/host_resolver_support.h"
#include "platform/resolvconf/resolvconf.h"

namespace zun::network_services::dns {
namespace {

using testing::Resolution;
using testing::ResolverHarness;

// What the TTL holds while no record has lowered it.
constexpr std::uint32_t kNoTtl = 0xFFFFFFFF;

// Points the resolv.conf setting at a file of the test's own.
class ResolvConf {
 public:
  // The path setting belongs to the whole process, so only one of these should be alive at a time.
  explicit ResolvConf(const std::string& text)
      // Tests run side by side as processes of their own: one file each.
      : path_(::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
              "." + std::to_string(getpid()) + ".resolv.conf") {
    // Empty text stands for a missing file: nothing is written and the setting names a path that
    // does not exist.
    if (!text.empty()) std::ofstream(path_) << text;
    platform::SetResolvConfPath(text.empty() ? path_ + ".missing" : path_);
  }
  ~ResolvConf() {
    // The setting is cleared first, so it never names the deleted file. With empty text there is
    // nothing to remove and the call's failure is ignored.
    platform::SetResolvConfPath({});
    std::remove(path_.c_str());
  }

 private:
  std::string path_;
};

TEST(HostResolver, GivesNumericHostsBackWithoutAsking) {
  // No server at all: a numeric host needs none.
  ResolvConf conf("");
  ResolverHarness harness;
  for (const char* literal : {"192.0.2.1", "2001:db8::1", "::ffff:192.0.2.1"}) {
    SCOPED_TRACE(literal);
    const Resolution r = harness.Resolve(literal);
    EXPECT_EQ(r.result, 0);
    // The text comes back as it was given, not in the full upper-case form used for addresses read
    // from a packet.
    EXPECT_EQ(r.addresses, std::vector<std::string>{literal});
    EXPECT_EQ(r.ttl, kNoTtl);
  }
  // The trace shows that the search for a server was not even begun.
  EXPECT_FALSE(harness.Traced("GetDnsServer"));
}

TEST(HostResolver, RefusesNamesThatCannotBeAsked) {
  // A server is configured, so the failures below come from the names and not from a lack of
  // servers.
  ResolvConf conf("nameserver 127.0.0.1\n");
  ResolverHarness harness;
  // The explicit 14 covers "svc.test", the zero byte and ".evil"; cut at the zero, the name would
  // be one that can be asked.
  for (const std::string& name : {std::string("a..b"), std::string(".a"), std::string(64, 'x') + ".test",
                                 std::string("svc.test\0.evil", 14)}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(harness.Resolve(name).result, results::kUnspecified);
  }
  // The caller only sees kUnspecified; the specific code 10022 shows in the trace alone.
  EXPECT_TRUE(harness.Traced("dnsclnt\tQzDnsInfo::Resolve return 10022"));
  EXPECT_FALSE(harness.Traced("Send query"));
}

TEST(HostResolver, AnswersNoServerWithoutOne) {
  // In order: no file, a file without a nameserver line, a server with an IPv6 address, and an
  // address of three parts. None yields a usable server.
  for (const char* text : {"", "# nothing\nsearch example.test\n", "nameserver ::1\n",
                           "nameserver 1.2.3\n"}) {
    SCOPED_TRACE(text);
    ResolvConf conf(text);
    ResolverHarness harness;
    EXPECT_EQ(harness.Resolve("svc.test").result, results::kUnspecified);
    EXPECT_TRUE(harness.Traced(
        "dnsclnt\tQzDnsInfo::GetDnsServer GetNetworkParams returns no DNS servers"));
    EXPECT_TRUE(harness.Traced("dnsclnt\tQzDnsInfo::Resolve return 232"));
  }
}

// 10 ms becomes 20 ms, a budget of 15 ms: too little to send anything.
TEST(HostResolver, SendsNothingWithoutTimeForAnAnswer) {
  ResolvConf conf("nameserver 127.0.0.1\n");
  ResolverHarness harness;
  const Resolution r = harness.Resolve("svc.test", 10);
  EXPECT_EQ(r.result, results::kUnspecified);
  // The text stops after the first digit because the time left depends on how long the call has
  // taken.
  EXPECT_TRUE(harness.Traced(
      "dnsclnt\tQzDnsInfo::AskServer, no time to send request, oprationTimeout:1"))
      << harness.Trace();
  EXPECT_TRUE(harness.Traced(" timeoutValue:20, elapsed:"));
  EXPECT_TRUE(harness.Traced("dnsclnt\tQzDnsInfo::Resolve return 11001"));
  EXPECT_FALSE(harness.Traced("Process response"));
}

TEST(HostResolver, IsServedByItsFactoryUnderItsIds) {
  // Starts as a non-null value so that the check below proves the failing call cleared it.
  IObjectFactory* factory = reinterpret_cast<IObjectFactory*>(1);
  EXPECT_EQ(GetDnsClientFactory(0xeb5102dd, &factory), results::kNotImplemented);
  EXPECT_EQ(factory, nullptr);
  ResolverHarness harness;
  ASSERT_NE(harness.resolver, nullptr);
  // Each of these ids, 0 included, gives the same pointer and takes a reference, which is released
  // at once to keep the count level.
  for (iid_t iid : {0u, 0x7996082au, 0xc117e1d3u, 0xb610d145u}) {
    void* same = nullptr;
    EXPECT_EQ(harness.resolver->QueryInterface(iid, &same), 0);
    EXPECT_EQ(same, harness.resolver);
    harness.resolver->Release();
  }
  void* none = harness.resolver;
  EXPECT_EQ(harness.resolver->QueryInterface(0x12345678, &none), results::kNoInterface);
  EXPECT_EQ(none, nullptr);
  std::vector<string_t> addresses;
  // A null address list or a null TTL is refused even for a numeric host; the overload without a
  // TTL parameter works below.
  EXPECT_EQ(harness.resolver->ResolveHost(string_t("192.0.2.1"), nullptr), results::kInvalidArgument);
  EXPECT_EQ(harness.resolver->ResolveHost(string_t("192.0.2.1"), 100, &addresses, nullptr),
            results::kInvalidArgument);
  EXPECT_EQ(harness.resolver->ResolveHost(string_t("192.0.2.1"), &addresses), 0);
  EXPECT_EQ(addresses.size(), 1u);
  EXPECT_TRUE(harness.Traced("dnsclnt\tHostResolver::HostResolver: 0x"));
  EXPECT_TRUE(harness.Traced("dnsclnt\tHostResolver::ResolveHost: 192.0.2.1"));
}

TEST(HostResolver, HandsBackEverythingItTook) {
  ResolverHarness harness;
  harness.Resolve("192.0.2.1");
  harness.resolver->Release();
  // Nulled so that the harness's destructor does not release a second time; the early release lets
  // the counts be read while the services still exist.
  harness.resolver = nullptr;
  EXPECT_TRUE(harness.Traced("dnsclnt\tHostResolver::~HostResolver: 0x"));
  EXPECT_EQ(harness.services.outstanding(), 0u);
  EXPECT_EQ(harness.services.allocator.live_blocks(), 0);
}

// A tick source that wraps like the 32-bit millisecond count.
class WrappingTicks final : public platform::TickSource {
 public:
  std::int64_t Ticks() noexcept override { return ms * 10000; }
  std::int64_t Maximum() const noexcept override { return 0xFFFFFFFFll * 10000 + 9999; }
  std::int64_t ms = 0xFFFFFFFFll - 4;
};

TEST(QzDnsInfo, MeasuresTheBudgetAcrossATickWrap) {
  WrappingTicks ticks;
  std::vector<string_t> addresses;
  std::uint32_t ttl = 0;
  // The start time is taken here, so the clock is moved only afterwards. Construction also
  // replaces the 0 in `ttl`.
  QzDnsInfo resolution(addresses, ttl, nullptr, 1000, ticks);
  EXPECT_EQ(ttl, kNoTtl);
  ticks.ms += 3;
  EXPECT_EQ(resolution.ElapsedMs(), 3u);
  ticks.ms = 6;  // wrapped
  // 4 ms up to the last value, 1 to wrap to zero and 6 after it make 11.
  EXPECT_EQ(resolution.ElapsedMs(), 11u);
}

}  // namespace
}  // namespace zun::network_services::dns
