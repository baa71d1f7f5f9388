#include "platform/proxydetect/pac_script.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/proxydetect/proxy_session.h"
#include "platform/proxydetect/wpad.h"
#include "platform/time/tick_count.h"

namespace zun::platform {
namespace {

constexpr std::uint64_t kMs = 1000000;

std::uint64_t In(std::uint64_t ms) { return MonotonicNanoseconds() + ms * kMs; }

// Compiles `script` and runs FindProxyForURL once; answers the result.
std::uint32_t RunPac(const std::string& script, std::string& answer,
                  const std::string& url = "http://192.0.2.10/a", std::uint64_t ms = 2000,
                  PacLimits limits = {}) {
  std::unique_ptr<PacScript> pac;
  if (const std::uint32_t r = PacScript::Compile(script, limits, In(ms), pac); r != 0) return r;
  const std::size_t host_begin = url.find("://") + 3;
  const std::string host = url.substr(host_begin, url.find('/', host_begin) - host_begin);
  return pac->FindProxy(url, host, In(ms), answer);
}

TEST(PacScript, PacFunctions) {
  struct Case {
    const char* expression;
    const char* expected;
  };
  const Case cases[] = {
      {"isPlainHostName('www')", "true"},
      {"isPlainHostName('www.corp.test')", "false"},
      {"dnsDomainIs('www.corp.test', '.corp.test')", "true"},
      {"dnsDomainIs('www.other.test', '.corp.test')", "false"},
      {"localHostOrDomainIs('www', 'www.corp.test')", "true"},
      {"localHostOrDomainIs('www.corp.test', 'www.corp.test')", "true"},
      {"localHostOrDomainIs('home', 'www.corp.test')", "false"},
      {"isInNet('192.0.2.10', '192.0.2.0', '255.255.255.0')", "true"},
      {"isInNet('192.0.3.10', '192.0.2.0', '255.255.255.0')", "false"},
      {"isInNet('10.1.2.3', '10.0.0.0', '255.0.0.0')", "true"},
      {"dnsDomainLevels('www.corp.test')", "2"},
      {"shExpMatch('http://www.corp.test/x', '*.corp.test/*')", "true"},
      {"shExpMatch('www.corp.test', 'w?w.*')", "true"},
      {"shExpMatch('a.b', 'a?b?')", "false"},
      {"weekdayRange('SUN', 'SAT')", "true"},
      {"weekdayRange('XXX')", "false"},
      {"timeRange(0, 24)", "true"},
      {"dateRange('JAN', 'DEC')", "true"},
      {"dateRange(1, 31)", "true"},
      {"dateRange(1995)", "false"},
      {"typeof alert('x')", "undefined"},
      {"dnsResolve('192.0.2.7')", "192.0.2.7"},
      {"myIpAddress().split('.').length", "4"},
  };
  for (const Case& c : cases) {
    std::string answer;
    const std::string script =
        std::string("function FindProxyForURL(url, host) { return String(") + c.expression + "); }";
    EXPECT_EQ(RunPac(script, answer), 0u) << c.expression;
    EXPECT_EQ(answer, c.expected) << c.expression;
  }
}

TEST(PacScript, GlobalsAreTheBuiltInsAndThePacFunctions) {
  std::string answer;
  ASSERT_EQ(RunPac("function FindProxyForURL(u, h) {"
                "  return Object.getOwnPropertyNames(this).filter(function (n) {"
                "    return n !== 'FindProxyForURL'; }).sort().join(','); }",
                answer),
            0u);
  const std::string expected_pac =
      "alert,dateRange,dnsDomainIs,dnsDomainLevels,dnsResolve,isInNet,isPlainHostName,"
      "isResolvable,localHostOrDomainIs,myIpAddress,shExpMatch,timeRange,weekdayRange";
  EXPECT_EQ(answer.find("Duktape"), std::string::npos) << answer;
  for (std::size_t begin = 0; begin < expected_pac.size();) {
    const std::size_t end = std::min(expected_pac.find(',', begin), expected_pac.size());
    EXPECT_NE(answer.find(expected_pac.substr(begin, end - begin)), std::string::npos);
    begin = end + 1;
  }
  // Nothing else of the PAC layer leaks: every other name is an ECMAScript
  // (or engine) built-in, spelled with a capital or one of the few below.
  std::string rest;
  for (std::size_t begin = 0; begin < answer.size();) {
    const std::size_t end = std::min(answer.find(',', begin), answer.size());
    const std::string name = answer.substr(begin, end - begin);
    begin = end + 1;
    if (expected_pac.find(name) != std::string::npos) continue;
    if (name[0] >= 'A' && name[0] <= 'Z') continue;
    static const char* kLowerBuiltIns[] = {"decodeURI", "decodeURIComponent", "encodeURI",
                                           "encodeURIComponent", "escape", "eval", "globalThis",
                                           "isFinite", "isNaN", "parseFloat", "parseInt",
                                           "unescape", "performance", "undefined"};
    bool known = false;
    for (const char* builtin : kLowerBuiltIns) known = known || name == builtin;
    if (!known) rest += name + " ";
  }
  EXPECT_EQ(rest, "");
}

TEST(PacScript, BadScriptsAnswerTheirCodes) {
  struct Case {
    const char* script;
    std::uint32_t result;
  };
  const Case cases[] = {
      {"function FindProxyForURL(u, h) { return 'PROXY a:1'; ", kErrorBadAutoProxyScript},
      {"function FindProxyForURL(u, h) { throw new Error('no'); }", kErrorBadAutoProxyScript},
      {"function FindProxyForURL(u, h) { return 42; }", kErrorBadAutoProxyScript},
      {"var FindProxyForURL = 1;", kErrorBadAutoProxyScript},
      {"throw 1;", kErrorBadAutoProxyScript},
      {"function FindProxyForURL(u, h) { var s = 'x'; for (;;) s = s + s; }",
       kErrorBadAutoProxyScript},
      {"function FindProxyForURL(u, h) { while (true) {} }", kErrorWinHttpTimeout},
      // Few instructions, each a long one: the allocations end it.
      {"function FindProxyForURL(u, h) { for (;;) { var s = new Array(100000).join('x'); } }",
       kErrorWinHttpTimeout},
      {"function FindProxyForURL(u, h) { for (;;) { try { while (true) {} } catch (e) {} } }",
       kErrorWinHttpTimeout},
      {"while (true) {}", kErrorWinHttpTimeout},
  };
  for (const Case& c : cases) {
    std::string answer = "untouched";
    const std::uint64_t start = MonotonicNanoseconds();
    EXPECT_EQ(RunPac(c.script, answer, "http://192.0.2.10/", 300), c.result) << c.script;
    EXPECT_EQ(answer.empty() || answer == "untouched", true) << c.script;
    // Ends near its 300 ms deadline (the bound only catches a run that goes on).
    EXPECT_LT(MonotonicNanoseconds() - start, 2000 * kMs) << c.script;
  }
}

TEST(PacScript, ASpentScriptIsMarked) {
  std::unique_ptr<PacScript> pac;
  ASSERT_EQ(PacScript::Compile("function FindProxyForURL(u, h) { if (h == 'loop') for (;;) {}"
                               " return 'DIRECT'; }",
                               {}, In(1000), pac),
            0u);
  std::string answer;
  EXPECT_EQ(pac->FindProxy("http://a/", "a", In(1000), answer), 0u);
  EXPECT_FALSE(pac->spent());
  EXPECT_EQ(pac->FindProxy("http://loop/", "loop", In(100), answer), kErrorWinHttpTimeout);
  EXPECT_TRUE(pac->spent());
}

TEST(ProxySession, ConvertsAnswers) {
  struct Case {
    const char* answer;
    bool no_proxy;
    const char* proxy;
  };
  const Case cases[] = {
      {"DIRECT", true, ""},
      {" direct ;", true, ""},
      {"PROXY a.test:8080; PROXY b.test:3128", false, "a.test:8080;b.test:3128"},
      {"HTTP a:1;SOCKS b:2; DIRECT", false, "a:1"},
      {"SOCKS b:2", false, ""},
      {"PROXY", false, ""},
      {"PROXY a b", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    const ProxyInfo info = ProxySession::ConvertAnswer(c.answer);
    EXPECT_EQ(info.no_proxy, c.no_proxy) << c.answer;
    EXPECT_EQ(info.proxy, c.proxy) << c.answer;
  }
}

TEST(Wpad, NeverUnderAPublicSuffix) {
  EXPECT_TRUE(IsWpadDomainAllowed("corp.test"));
  EXPECT_TRUE(IsWpadDomainAllowed("example.co.uk"));
  EXPECT_FALSE(IsWpadDomainAllowed("co.uk"));
  EXPECT_FALSE(IsWpadDomainAllowed("com"));
  EXPECT_FALSE(IsWpadDomainAllowed(""));
  EXPECT_FALSE(IsWpadDomainAllowed(".corp.test"));
}

}  // namespace
}  // namespace zun::platform
