/*
 * Checks the proxy text parsers directly and the detector against real local web and DNS servers.
 * A detection test builds the sandbox first, then its scripts and settings, then the locator and
 * the detector, so that teardown runs in the opposite order. Answers are compared in ListText's
 * form, where an empty string means no proxy. Since several causes can lead to that same empty
 * answer, tests also read the server logs to see which steps ran, and the tracer's text to see why
 * one failed.
 */
#include "network_services/source/proxy_settings_provider/proxy_detector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "network_services/source/proxy_settings_provider/proxy_strings.h"
#include "network_services/source/proxy_settings_provider/tests/detector_support.h"
#include "platform/time/tick_count.h"

namespace zun::network_services::proxy::testing {
namespace {

using zun::testing::NetworkSandbox;
using zun::testing::RunInNetworkSandbox;

TEST(ProxyStrings, ProxyLists) {
  // In the fourth case ftp has neither a port nor a default one, so f.test is dropped. In the
  // fifth, 99999 passes the limit of five digits but not that of 65535, and only the bracketed
  // IPv6 entry is left. In the sixth, the bad entries must not stop the reader before it gets to
  // "c:3".
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"a.test:8080;b.test:3128", "a.test:8080;b.test:3128"},
      {u"a.test:8080 b.test", "a.test:8080;b.test:80"},
      {u"http=a:1;https=b:2", "a:1;b:2"},
      {u"https://s.test ftp://f.test http://h.test", "s.test:443;h.test:80"},
      {u"a:0;b:99999;c:x1;[::1]:8080;;", "::1:8080"},
      {u"http://[::1;user@;c:3", "c:3"},
      {u"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ListText(ParseProxyList(text)), expected);
}

TEST(ProxyStrings, ManualProxyByTheUrlsScheme) {
  struct Case {
    const char16_t* text;
    const char16_t* url;
    const char* expected;
  };
  // "a:1;b:2" holds no "=", so its first entry serves any scheme, and the bare "t.test" is treated
  // like an http URL. "h.test:0" shows that the manual proxy gets no default port, unlike an entry
  // of a list.
  const Case cases[] = {
      {u"http=a:1;https=b:2", u"https://t.test/", "b:2"},
      {u"http=a:1;https=b:2", u"http://t.test/", "a:1"},
      {u"a:1;b:2", u"https://t.test/", "a:1"},
      {u"a:1", u"t.test", "a:1"},
      // An http URL gets no proxy of another key (it made "https=b" a host).
      {u"https=b:2", u"http://t.test/", ""},
      {u"https=http://b:2/", u"https://t.test/", "b:2"},
      {u"http=h.test", u"http://t.test/", "h.test:0"},
      {u"http=:80", u"http://t.test/", ""},
      {u"http=a:x", u"http://t.test/", ""},
      {u"", u"http://t.test/", ""},
  };
  for (const Case& c : cases) {
    const auto proxy = ParseManualProxy(c.text, c.url);
    // ListText writes at least a colon and a port for a record, so an empty string here can only
    // mean that there was no proxy.
    EXPECT_EQ(proxy ? ListText({*proxy}) : "", c.expected);
  }
}

TEST(ProxyDetector, RefusesOtherTypesAndGoesDirectForEmptyHosts) {
  DetectorLocator locator;
  Detector detector(locator);
  ProxyList list;
  // Type mask 2 is not proxy_type::HTTP and is refused as an argument error, not answered with an
  // empty list.
  EXPECT_EQ(detector.object->GetProxy(wstring_t(u"http://h/"), 2, 0, &list),
            results::kInvalidArgument);
  EXPECT_TRUE(locator.tracer.Holds("proxy_detector:202(typeMask == proxy_type::HTTP),(bool) failed"))
      << locator.tracer.Dump();
  // A URL that parses but has no host succeeds with an empty list, while the unclosed bracket
  // below does not parse and is reported as a failure.
  EXPECT_EQ(detector.Ask(u"urn:isbn:1"), "");
  EXPECT_EQ(detector.Ask(u"http://[::1", 0, results::kUnknownException), "");
  EXPECT_TRUE(locator.tracer.Holds("which is not closed by ']'"));
}

TEST(ProxyDetector, EnvironmentProxies) {
  RunInNetworkSandbox(DetectionSandbox::Options(), [](NetworkSandbox& box) {
    DetectionSandbox sandbox(box);
    platform::SetProxyDetectSettings({false, "", ""});
    ::setenv("https_proxy", "http://127.0.0.9:3129/", 1);
    ::setenv("HTTP_PROXY", "http://127.0.0.9:3130/", 1);
    DetectorLocator locator;
    Detector detector(locator);
    EXPECT_EQ(detector.Ask(u"https://192.0.2.10/"), "127.0.0.9:3129");
    // Only the upper-case HTTP_PROXY is set for http so far, and it is not used. The lower-case
    // name set next gives the proxy to the same detector, so the environment is read anew for a
    // later request.
    EXPECT_EQ(detector.Ask(u"http://192.0.2.10/"), "");
    ::setenv("http_proxy", "127.0.0.9:3131", 1);
    EXPECT_EQ(detector.Ask(u"http://192.0.2.10/"), "127.0.0.9:3131");
    // Without the user's settings the environment is not read.
    detector.object->SetDetectionSettings(false, false);
    platform::SetProxyDetectSettings({false, "", "invalid"});
    // https_proxy is still set from above, so the empty answer shows that it is now ignored.
    EXPECT_EQ(detector.Ask(u"https://192.0.2.10/"), "");
  });
}

TEST(ProxyDetector, WpadGivesTheScriptsProxiesInOrder) {
  RunInNetworkSandbox(DetectionSandbox::Options(), [](NetworkSandbox& box) {
    DetectionSandbox sandbox(box);
    // The SOCKS entry sits between two HTTP ones to show that it is left out without ending the
    // list or changing the order.
    sandbox.Serve("wpad.dat", DetectionSandbox::Returning(
                                  "PROXY a.corp.test:8080; SOCKS s:1; PROXY b.corp.test:3128"));
    DetectorLocator locator;
    Detector detector(locator);
    EXPECT_EQ(detector.Ask(u"http://192.0.2.10/x"), "a.corp.test:8080;b.corp.test:3128")
        << locator.tracer.Dump();
    // A second target within the hour: the compiled script answers.
    EXPECT_EQ(detector.Ask(u"http://192.0.2.11/", 3000), "a.corp.test:8080;b.corp.test:3128");
    // Both answers came from one download; a second fetch would mean that the script was not kept
    // between requests.
    EXPECT_EQ(sandbox.Fetches("/wpad.dat"), 1);
  });
}

TEST(ProxyDetector, ScriptSeesTheTargetWithoutItsPath) {
  RunInNetworkSandbox(DetectionSandbox::Options(), [](NetworkSandbox& box) {
    DetectionSandbox sandbox(box);
    // The script reports what it was given: the host returns as the first proxy's name, and port 2
    // appears only if the URL equals scheme, host and port exactly. With "/secret?q" still
    // attached the second entry would be "x:3".
    sandbox.Serve("wpad.dat",
                  "function FindProxyForURL(url, host) { return 'PROXY ' + host + ':1;PROXY x:' +"
                  " (url == 'https://xn--bcher-kva.test:8443' ? 2 : 3); }");
    DetectorLocator locator;
    Detector detector(locator);
    EXPECT_EQ(detector.Ask(u"https://b\u00fccher.test:8443/secret?q"), "xn--bcher-kva.test:1;x:2");
  });
}

TEST(ProxyDetector, PacUrlWithoutWpad) {
  RunInNetworkSandbox(DetectionSandbox::Options(), [](NetworkSandbox& box) {
    DetectionSandbox sandbox(box);
    sandbox.Serve("custom.pac", DetectionSandbox::Returning("PROXY c.corp.test:8000"));
    // No WPAD domain: the configured one is a public suffix.
    platform::SetProxyDetectSettings({true, "http://127.0.0.1:8081/custom.pac", "co.uk"});
    DetectorLocator locator;
    Detector detector(locator);
    EXPECT_EQ(detector.Ask(u"http://192.0.2.10/"), "c.corp.test:8000") << locator.tracer.Dump();
    // Neither the public suffix nor its parent may be asked for a WPAD host, since names there can
    // be registered by strangers. The DNS log is checked because the PAC answer alone would not
    // reveal such a query.
    EXPECT_EQ(sandbox.Queries("wpad.co.uk"), 0);
    EXPECT_EQ(sandbox.Queries("wpad.uk"), 0);
  });
}

TEST(ProxyDetector, PacUrlWhileWpadIsSuspended) {
  RunInNetworkSandbox(DetectionSandbox::Options(), [](NetworkSandbox& box) {
    DetectionSandbox sandbox(box);
    sandbox.Serve("custom.pac", DetectionSandbox::Returning("PROXY c.corp.test:8000"));
    // wpad.dat is missing: the first detection suspends WPAD.
    platform::SetProxyDetectSettings({true, "http://127.0.0.1:8081/custom.pac", ""});
    DetectorLocator locator;
    Detector detector(locator);
    EXPECT_EQ(detector.Ask(u"http://192.0.2.10/"), "c.corp.test:8000");
    // Must be checked before the second request, to show that the first one already caused the
    // suspension.
    EXPECT_TRUE(detector.object->engine()->wpad_suspended());
    EXPECT_EQ(detector.Ask(u"http://192.0.2.11/"), "c.corp.test:8000");
    // The one request is the failed one of the first detection. The second went straight to the
    // PAC URL, or the count would be 2.
    EXPECT_EQ(sandbox.Fetches("/wpad.dat"), 1);
  });
}

TEST(ProxyDetector, DirectEndsDetection) {
  RunInNetworkSandbox(DetectionSandbox::Options(), [](NetworkSandbox& box) {
    DetectionSandbox sandbox(box);
    sandbox.Serve("wpad.dat", DetectionSandbox::Returning("DIRECT"));
    sandbox.Serve("custom.pac", DetectionSandbox::Returning("PROXY c.corp.test:8000"));
    // With a PAC URL and an environment proxy also in place, a detector that took DIRECT for a
    // failure would find a proxy in one of them.
    platform::SetProxyDetectSettings({true, "http://127.0.0.1:8081/custom.pac", ""});
    ::setenv("http_proxy", "m.corp.test:3128", 1);
    DetectorLocator locator;
    Detector detector(locator);
    EXPECT_EQ(detector.Ask(u"http://192.0.2.10/"), "");
    // Shows that the PAC script was not even downloaded, which the empty answer does not prove by
    // itself.
    EXPECT_EQ(sandbox.Fetches("/custom.pac"), 0);
  });
}

TEST(ProxyDetector, LoopbackGoesDirectUnlessProxiesServeLocals) {
  RunInNetworkSandbox(DetectionSandbox::Options(), [](NetworkSandbox& box) {
    DetectionSandbox sandbox(box);
    sandbox.Serve("wpad.dat", DetectionSandbox::Returning("PROXY a.corp.test:8080"));
    DetectorLocator locator;
    Detector detector(locator);
    EXPECT_EQ(detector.Ask(u"http://127.0.0.1:8080/"), "");
    EXPECT_TRUE(locator.tracer.Holds("(loopback IPv4 address)"));
    // The loopback rule is applied before WPAD, so the script that would name a proxy is never
    // fetched.
    EXPECT_EQ(sandbox.Fetches("/wpad.dat"), 0);
    // The second argument lets proxies serve local targets. The same detector then answers the
    // same URL through the script, so the change takes effect without a new object.
    detector.object->SetDetectionSettings(true, true);
    EXPECT_EQ(detector.Ask(u"http://127.0.0.1:8080/"), "a.corp.test:8080");
  });
}

TEST(ProxyDetector, EachDetectionRunsUnderTheUsersToken) {
  RunInNetworkSandbox(DetectionSandbox::Options(), [](NetworkSandbox& box) {
    DetectionSandbox sandbox(box);
    sandbox.Serve("wpad.dat", DetectionSandbox::Returning("PROXY a.corp.test:8080"));
    // Declared before the locator and the detector, which use it through a plain pointer, so that
    // it outlives both.
    RecordingTokens tokens;
    DetectorLocator locator;
    locator.tokens = &tokens;
    Detector detector(locator);
    EXPECT_EQ(detector.Ask(u"http://192.0.2.10/"), "a.corp.test:8080");
    // The script is already loaded by now, but the request must still run under the user's token,
    // as the second pair in the log shows.
    EXPECT_EQ(detector.Ask(u"http://192.0.2.11/", 3000), "a.corp.test:8080");
    // A malformed URL throws inside detection: the token is still undone.
    EXPECT_EQ(detector.Ask(u"http://[::1", 0, results::kUnknownException), "");
    // One pair for each of the three requests, in strict turn: the user's token is undone before
    // the next request applies it again.
    EXPECT_EQ(tokens.log(),
              "apply user;apply back;apply user;apply back;apply user;apply back;");
    tokens.fail_user = true;
    // When the user's token cannot be had, the request fails with that error instead of going on
    // under the caller's own identity. The log stays at three pairs, as nothing was applied or
    // undone.
    EXPECT_EQ(detector.Ask(u"http://192.0.2.12/", 0, results::kAccessDenied), "");
    EXPECT_EQ(tokens.log(),
              "apply user;apply back;apply user;apply back;apply user;apply back;");
  });
}

// One hostile or broken script: a name for messages, the script's text and the error code that the
// trace must show.
struct BoundCase {
  const char* name;
  std::string script;
  const char* code;
};

TEST(ProxyDetector, BadScriptsGoDirectWithinTheDeadline) {
  // The codes tell the causes apart: 12002 for a script that runs too long, 12167 for one that is
  // too large, 12166 for one that fails while it is compiled or run. The large script is 2 MiB of
  // comment followed by a valid function, so an answer of "a:1" would mean that the size was not
  // limited.
  const BoundCase cases[] = {
      {"loop", "function FindProxyForURL(u, h) { while (true) {} }", "12002"},
      {"large", "// " + std::string(2u << 20, 'x') + "\n" + DetectionSandbox::Returning("PROXY a:1"),
       "12167"},
      {"allocates", "function FindProxyForURL(u, h) { var s = 'x'; for (;;) s = s + s; }", "12166"},
      {"throws", "function FindProxyForURL(u, h) { throw new Error('no'); }", "12166"},
      {"syntax", "function FindProxyForURL(u, h) {", "12166"},
  };
  for (const BoundCase& c : cases) {
    // Each case gets a fresh sandbox and detector, because a suspended WPAD or a kept script from
    // one case would decide the next.
    RunInNetworkSandbox(DetectionSandbox::Options(), [&c](NetworkSandbox& box) {
      DetectionSandbox sandbox(box);
      sandbox.Serve("wpad.dat", c.script);
      DetectorLocator locator;
      Detector detector(locator);
      // Started after the servers and the detector are up, so that only the detection counts
      // against the bound.
      const std::uint64_t start = platform::GetTickCount64();
      // Ask expects kOk here: a bad script leads to a direct connection, not to an error for the
      // caller.
      EXPECT_EQ(detector.Ask(u"http://192.0.2.10/", 8000), "") << c.name;
      // The script's deadline is 5 s; the bound only catches a run that goes on.
      EXPECT_LT(platform::GetTickCount64() - start, 7500u) << c.name;
      EXPECT_TRUE(locator.tracer.Holds(std::string("last error is ") + c.code))
          << c.name << "\n" << locator.tracer.Dump();
    });
  }
}

TEST(ProxyDetector, AScriptResolvesAtMost32Names) {
#if defined(__SANITIZE_THREAD__)
  // Even a lone getaddrinfo_a crashes there: glibc starts its helper thread
  // past the sanitizer's interceptors.
  GTEST_SKIP() << "getaddrinfo_a does not run under ThreadSanitizer";
#endif
  RunInNetworkSandbox(DetectionSandbox::Options(), [](NetworkSandbox& box) {
    DetectionSandbox sandbox(box);
    sandbox.Serve("wpad.dat",
                  "function FindProxyForURL(u, h) { var n = 0;"
                  " for (var i = 0; i < 100; i++) if (dnsResolve('n' + i + '.corp.test') === null) n++;"
                  " return 'PROXY a:' + n; }");
    DetectorLocator locator;
    Detector detector(locator);
    // None of the names exist, so a lookup gives null whether it was sent or refused. The script
    // counts 100 nulls, which shows that it ran on to its end after the limit was reached.
    EXPECT_EQ(detector.Ask(u"http://192.0.2.10/"), "a:100");
    // Counts names with at least one query, not queries, so a repeated lookup of one name cannot
    // push the sum past 32.
    int queries = 0;
    for (int i = 0; i < 100; ++i)
      queries += sandbox.Queries("n" + std::to_string(i) + ".corp.test") > 0;
    EXPECT_EQ(queries, 32);
  });
}

TEST(ProxyDetector, NoWpadQueryUnderAPublicSuffix) {
  RunInNetworkSandbox(DetectionSandbox::Options(), [](NetworkSandbox& box) {
    DetectionSandbox sandbox(box);
    platform::SetProxyDetectSettings({true, "", "co.uk"});
    DetectorLocator locator;
    Detector detector(locator);
    EXPECT_EQ(detector.Ask(u"http://192.0.2.10/"), "");
    // The empty answer would also fit a lookup that was made and failed; the DNS log shows that
    // none was sent, and the trace shows that detection ended with an error.
    EXPECT_EQ(sandbox.Queries("wpad.co.uk"), 0);
    EXPECT_TRUE(locator.tracer.Holds("last error is 12180"));
  });
}

}  // namespace
}  // namespace zun::network_services::proxy::testing
