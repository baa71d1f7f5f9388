/*
 * Checks which proxies a target URL gets under each mode, how long answers and reported
 * credentials are kept, and which settings and requests are refused. Each test builds its own
 * ProviderFixture, whose detector gives a scripted answer or error and counts its calls, so the
 * count shows whether an answer came from the cache. Time is the fixture's ticks.ms, moved by
 * hand, which lets a lifetime be tested to the millisecond without waiting. Tests mostly read the
 * current settings, change one field and set them back, so the fields they don't name keep their
 * defaults.
 */
#include "network_services/source/proxy_settings_provider/proxy_settings_provider.h"

#include <gtest/gtest.h>

#include "network_services/source/proxy_settings_provider/tests/provider_support.h"
#include "network_services/testing/network_sandbox/network_sandbox.h"

namespace zun::network_services::proxy::testing {
namespace {

using zun::testing::NetworkSandbox;
using zun::testing::NetworkSandboxOptions;
using zun::testing::RunInNetworkSandbox;

// The answer to a repeated request while a failed detection is cached. It differs from the
// detector's own error, so a test can tell the two apart.
constexpr result_t kCachedFailure = ResultCode(0x80000071);

// Flattens a list so that one comparison covers order, hosts, ports and user names: a.test 8080
// with user bob, then b.test 3128, gives "a.test:8080(bob);b.test:3128", and an empty list gives
// "". Passwords are left out and need a check of their own. Each character is narrowed to a char,
// which suits ASCII names only.
std::string Hosts(const ProxyList& list) {
  std::string text;
  for (const ProxySettings& p : list) {
    if (!text.empty()) text += ";";
    for (char16_t c : p.proxyHost.view()) text.push_back(static_cast<char>(c));
    text += ":" + std::to_string(p.proxyPort);
    if (!p.proxyAuth.userName.empty()) {
      text += "(";
      for (char16_t c : p.proxyAuth.userName.view()) text.push_back(static_cast<char>(c));
      text += ")";
    }
  }
  return text;
}

TEST(ProxySettingsProvider, StartsFromItsDefaults) {
  ProviderFixture f;
  const auto s = f.Settings();
  EXPECT_EQ(s.mode, 2u);
  EXPECT_TRUE(s.useIESetting);
  EXPECT_FALSE(s.useProxyForLocalAddresses);
  // Lifetimes are in milliseconds: five minutes for an answer, one for credentials, five for a
  // failure. The cache tests below count on these values.
  EXPECT_EQ(s.cacheTimeout, 300000u);
  EXPECT_EQ(s.cacheClientSettingsTimeout, 60000u);
  EXPECT_EQ(s.cacheErrorResolvingTimeout, 300000u);
  // What is read back is accepted again.
  EXPECT_EQ(f.provider->SetSettings(&s), 0);
}

TEST(ProxySettingsProvider, InterfacesReachOneObject) {
  ProviderFixture f;
  IProxySettingsReceiver* receiver = nullptr;
  ASSERT_EQ(f.provider->QueryInterface(IProxySettingsReceiver::kIid,
                                       reinterpret_cast<void**>(&receiver)),
            0);
  auto s = f.Settings();
  s.mode = 0;
  // The change goes in through the second interface and is read back through the first, which
  // works only if both share one state.
  EXPECT_EQ(receiver->ApplySettings(&s), 0);
  EXPECT_EQ(f.Settings().mode, 0u);
  receiver->Release();
  // Starts non-null, so the check below proves that a failed query clears the pointer.
  void* other = &f;
  EXPECT_EQ(f.provider->QueryInterface(0x12345678, &other), results::kNoInterface);
  EXPECT_EQ(other, nullptr);
}

TEST(ProxySettingsProvider, ModeZeroGoesDirectWithoutTheDetector) {
  ProviderFixture f;
  auto s = f.Settings();
  s.mode = 0;
  f.Set(s);
  // The leftover entry shows that a direct answer empties the caller's list; an untouched list
  // would still hold "stale".
  ProxyList out{Proxy(u"stale", 1)};
  EXPECT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(f.detectors.detector.calls, 0);
}

TEST(ProxySettingsProvider, ModeOneGivesTheDefaultProxyExceptForLocalTargets) {
  RunInNetworkSandbox(NetworkSandboxOptions{}, [](NetworkSandbox&) {
    ProviderFixture f;
    auto s = f.Settings();
    s.mode = 1;
    s.defaultProxy = Proxy(u"127.0.0.1", 3128);
    f.Set(s);
    ProxyList out;
    EXPECT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
    EXPECT_EQ(Hosts(out), "127.0.0.1:3128");
    // A loopback target counts as local: the call succeeds with an empty list, which means a
    // direct connection.
    EXPECT_EQ(f.Get(u"http://127.0.0.1:8080/", out), 0);
    EXPECT_EQ(Hosts(out), "");
    s.useProxyForLocalAddresses = true;
    f.Set(s);
    EXPECT_EQ(f.Get(u"http://127.0.0.1:8080/", out), 0);
    EXPECT_EQ(Hosts(out), "127.0.0.1:3128");
    EXPECT_EQ(f.detectors.detector.calls, 0);
  });
}

TEST(ProxySettingsProvider, ModeTwoCachesTheDetectorsAnswer) {
  ProviderFixture f;
  f.detectors.detector.answer = {Proxy(u"a.test", 8080), Proxy(u"b.test", 3128)};
  ProxyList out;
  EXPECT_EQ(f.Get(u"http://192.0.2.10/x", out), 0);
  EXPECT_EQ(Hosts(out), "a.test:8080;b.test:3128");
  // The same target (scheme, host, port) within cacheTimeout: no detection.
  f.ticks.ms += 299000;
  // Path and query are not part of the cache key, so these requests share the first one's entry.
  EXPECT_EQ(f.Get(u"http://192.0.2.10/other?q", out), 0);
  EXPECT_EQ(Hosts(out), "a.test:8080;b.test:3128");
  EXPECT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  EXPECT_EQ(f.detectors.detector.calls, 1);
  // Another port is another target.
  EXPECT_EQ(f.Get(u"http://192.0.2.10:81/", out), 0);
  EXPECT_EQ(f.detectors.detector.calls, 2);
  // 299000 + 1000 = 300000 ms since the first answer: an answer exactly cacheTimeout old is no
  // longer used.
  f.ticks.ms += 1000;
  EXPECT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  EXPECT_EQ(f.detectors.detector.calls, 3);
}

TEST(ProxySettingsProvider, AFailedDetectionFallsBackToTheDefaultProxy) {
  RunInNetworkSandbox(NetworkSandboxOptions{}, [](NetworkSandbox&) {
    ProviderFixture f;
    auto s = f.Settings();
    s.defaultProxy = Proxy(u"127.0.0.1", 3128);
    f.Set(s);
    f.detectors.detector.result = results::kUnspecified;
    ProxyList out;
    // The detector's error stays hidden from the caller as long as a default proxy can stand in.
    EXPECT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
    EXPECT_EQ(Hosts(out), "127.0.0.1:3128");
    // Without a default proxy the failure is cached as one.
    s.defaultProxy = Proxy(u"", 0);
    f.Set(s);
    // After the settings change the detector is asked again and its own error comes through. The
    // repeat is answered from the cache with the other code, so the count stops at 2.
    EXPECT_EQ(f.Get(u"http://192.0.2.10/", out), results::kUnspecified);
    EXPECT_EQ(f.Get(u"http://192.0.2.10/", out), kCachedFailure);
    EXPECT_EQ(f.detectors.detector.calls, 2);
  });
}

TEST(ProxySettingsProvider, NoDetectorInModeTwo) {
  ProviderFixture f;
  f.detectors.serve_detector = false;
  ProxyList out;
  EXPECT_EQ(f.Get(u"http://192.0.2.10/", out), results::kInvalidState);
}

// Only a detected proxy that is the default proxy (host ignoring case, and
// port) gets the default proxy's credentials: a WPAD or PAC server that
// names a proxy of its own must not collect them.
TEST(ProxySettingsProvider, DefaultCredentialsGoOnlyToTheDefaultProxy) {
  ProviderFixture f;
  auto s = f.Settings();
  s.defaultProxy = Proxy(u"proxy.corp.test", 3128, u"alice", u"secret");
  f.Set(s);
  // One entry differs from the default proxy in host, one in port, and the third only in letter
  // case; just the third may show (alice).
  f.detectors.detector.answer = {Proxy(u"evil.test", 3128), Proxy(u"proxy.corp.test", 8080),
                                 Proxy(u"PROXY.corp.test", 3128)};
  ProxyList out;
  EXPECT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  EXPECT_EQ(Hosts(out), "evil.test:3128;proxy.corp.test:8080;PROXY.corp.test:3128(alice)");
  EXPECT_EQ(out[2].proxyAuth.password, u"secret");
}

TEST(ProxySettingsProvider, ReportedCredentialsLastTheirLifetime) {
  ProviderFixture f;
  f.detectors.detector.answer = {Proxy(u"a.test", 8080)};
  ProxyList out;
  ASSERT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  // The proxy must already be known from an answer: port 8080 is, while 8081 below is not and
  // gives kFalse.
  EXPECT_EQ(f.provider->UpdateProxyAuthentication(u"", Proxy(u"a.test", 8080, u"bob", u"pw")), 0);
  EXPECT_EQ(f.provider->UpdateProxyAuthentication(u"", Proxy(u"a.test", 8081, u"bob")),
            results::kFalse);
  auto other = Proxy(u"a.test", 8080);
  other.proxyType = 2;
  EXPECT_EQ(f.provider->UpdateProxyAuthentication(u"", other), results::kInvalidArgument);
  // The last millisecond of the 60000 ms that reported credentials live.
  f.ticks.ms += 59999;
  EXPECT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  EXPECT_EQ(Hosts(out), "a.test:8080(bob)");
  // A new detection for another target that names the proxy gets them too.
  EXPECT_EQ(f.Get(u"https://192.0.2.11/", out), 0);
  EXPECT_EQ(Hosts(out), "a.test:8080(bob)");
  // At 60000 ms the credentials are gone, but the answer, good for 300000 ms, still names the
  // proxy.
  f.ticks.ms += 1;
  EXPECT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  EXPECT_EQ(Hosts(out), "a.test:8080");
}

TEST(ProxySettingsProvider, CacheSurvivesTheTickWrap) {
  ProviderFixture f;
  f.detectors.detector.answer = {Proxy(u"a.test", 8080)};
  ProxyList out;
  // Stored 1 s before the 32-bit count wraps; asked 1 s after it.
  f.ticks.ms = (std::int64_t{1} << 32) - 1000;
  ASSERT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  // The low 32 bits go from 4294966296 to 1000. Their unsigned difference is still 2000 ms, so the
  // answer is fresh; comparing the raw values would put the store time in the future.
  f.ticks.ms += 2000;
  ASSERT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  EXPECT_EQ(f.detectors.detector.calls, 1);
  // Its lifetime runs out after the wrap.
  f.ticks.ms += 298000;
  // 2000 + 298000 = 300000 ms of age, so the lifetime ends at the same point as without a wrap.
  ASSERT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  EXPECT_EQ(f.detectors.detector.calls, 2);
}

TEST(ProxySettingsProvider, NoAnswerOutlivesAWrapUnasked) {
  ProviderFixture f;
  f.detectors.detector.answer = {Proxy(u"a.test", 8080)};
  ProxyList out;
  f.ticks.ms = 1000;
  ASSERT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  // 49.7 days later the low 32 bits read 500: the answer is long expired.
  f.ticks.ms = (std::int64_t{1} << 32) + 500;
  ASSERT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  // Taken as a signed difference of the low bits, 500 - 1000 = -500 ms would look fresh; the
  // second call shows that the entry was not used.
  EXPECT_EQ(f.detectors.detector.calls, 2);
}

TEST(ProxySettingsProvider, SettingsChangesClearTheCacheButLifetimesDoNot) {
  ProviderFixture f;
  f.detectors.detector.answer = {Proxy(u"a.test", 8080)};
  ProxyList out;
  ASSERT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  auto s = f.Settings();
  s.cacheTimeout = 600000;
  f.Set(s);
  // Only a lifetime has changed, so the earlier answer still serves and the count stays at 1.
  ASSERT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  EXPECT_EQ(f.detectors.detector.calls, 1);
  s.useProxyForLocalAddresses = true;
  f.Set(s);
  // No request has been made since the change, so the detector got the new flags from SetSettings
  // itself.
  EXPECT_TRUE(f.detectors.detector.last_proxy_for_locals);
  EXPECT_TRUE(f.detectors.detector.last_use_ie);
  ASSERT_EQ(f.Get(u"http://192.0.2.10/", out), 0);
  EXPECT_EQ(f.detectors.detector.calls, 2);
  // A lifetime of 0 caches nothing (the answer cached before stays).
  s.cacheTimeout = 0;
  f.Set(s);
  // A target not asked for before: with nothing cached, both requests reach the detector and the
  // count goes from 2 to 4.
  ASSERT_EQ(f.Get(u"http://192.0.2.12/", out), 0);
  ASSERT_EQ(f.Get(u"http://192.0.2.12/", out), 0);
  EXPECT_EQ(f.detectors.detector.calls, 4);
}

TEST(ProxySettingsProvider, RefusedSettingsChangeNothing) {
  ProviderFixture f;
  auto s = f.Settings();
  s.mode = 1;  // without a default proxy host
  EXPECT_EQ(f.provider->SetSettings(&s), results::kInvalidArgument);
  // Mode 0 needs no default proxy, so this refusal comes from the proxy type alone.
  s.mode = 0;
  s.defaultProxy.proxyType = 2;
  EXPECT_EQ(f.provider->SetSettings(&s), results::kInvalidArgument);
  EXPECT_EQ(f.provider->SetSettings(nullptr), results::kInvalidArgument);
  EXPECT_EQ(f.provider->GetSettings(nullptr), results::kInvalidArgument);
  // Still the initial mode: neither refused structure, with mode 1 or mode 0, was taken over in
  // part.
  EXPECT_EQ(f.Settings().mode, 2u);
  s = f.Settings();
  // An unknown mode shows up at the request, which answers kInvalidArgument.
  s.mode = 7;
  f.Set(s);
  ProxyList out;
  EXPECT_EQ(f.Get(u"http://192.0.2.10/", out), results::kInvalidArgument);
}

TEST(ProxySettingsProvider, BadRequestsAnswerClearCodes) {
  ProviderFixture f;
  ProxyList out;
  // A type mask of 2 is not HTTP; the trace names the condition that failed.
  EXPECT_EQ(f.provider->GetProxySettings(wstring_t(u"http://h/"), 2, 0, &out),
            results::kInvalidArgument);
  EXPECT_TRUE(f.services.tracer.Holds("(typeMask == proxy_type::HTTP),(bool) failed"));
  // The IPv6 bracket is never closed. The caller gets just a general code, and the reason is found
  // in the trace.
  EXPECT_EQ(f.Get(u"http://[::1", out), results::kUnknownException);
  EXPECT_TRUE(f.services.tracer.Holds("which is not closed by ']'")) << f.services.tracer.Dump();
  EXPECT_EQ(f.Get(u"urn:isbn:1", out), results::kUnknownException);
  // None of the bad requests got as far as the detector.
  EXPECT_EQ(f.detectors.detector.calls, 0);
}

}  // namespace
}  // namespace zun::network_services::proxy::testing
