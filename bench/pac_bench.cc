// FindProxyForURL of one 200-line PAC script without name lookups, for the
// same 1,000 URLs, on the module's PAC engine (Duktape, with its memory,
// deadline and lookup bounds) and on libpacparser (pacparser_find_proxy,
// Debian libpacparser-dev), each with the script parsed once. One iteration
// answers all 1,000 URLs.
#include <benchmark/benchmark.h>
#include <pacparser.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/proxydetect/pac_script.h"
#include "platform/time/tick_count.h"

namespace {

// 200 lines: plain-host, domain, pattern and net tests over 48 domains; no
// name is resolved.
const std::string& Script() {
  static const std::string script = [] {
    std::string s = "// 200 lines, no lookups\nvar PROXIES = 7;\nfunction FindProxyForURL(url, host) {\n";
    s += "  if (isPlainHostName(host)) return 'DIRECT';\n";
    // isInNet of a name would resolve it: only literals are tested.
    s += "  if (/^\\d+\\.\\d+\\.\\d+\\.\\d+$/.test(host) && isInNet(host, '10.0.0.0', '255.0.0.0'))\n";
    s += "    return 'DIRECT';\n";
    for (int i = 0; i < 48; ++i) {
      const std::string d = "domain" + std::to_string(i) + ".test";
      s += "  if (dnsDomainIs(host, '.secure." + d + "'))\n";
      s += "    return 'PROXY s" + std::to_string(i) + ".corp.test:8443; DIRECT';\n";
      s += "  if (shExpMatch(url, 'http://*." + d + "/*') || shExpMatch(host, '*." + d + "'))\n";
      s += "    return 'PROXY p" + std::to_string(i % 7) + ".corp.test:8080';\n";
    }
    s += "  return 'DIRECT';\n}\n";
    return s;
  }();
  return script;
}

struct Target {
  std::string url;
  std::string host;
};

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = [] {
    std::vector<Target> list;
    for (int i = 0; i < 1000; ++i) {
      std::string host = i % 10 == 0 ? "intranet" + std::to_string(i)
                         : i % 10 == 1 ? "10.1.2." + std::to_string(i % 250)
                         : i % 10 == 2 ? "www.secure.domain" + std::to_string(i % 48) + ".test"
                                       : "h" + std::to_string(i) + ".domain" +
                                             std::to_string(i % 60) + ".test";
      list.push_back({"http://" + host + "/path/" + std::to_string(i), host});
    }
    return list;
  }();
  return targets;
}

void BM_PacScript(benchmark::State& state) {
  using namespace zun::platform;
  std::unique_ptr<PacScript> script;
  const std::uint64_t far = 3600ull * 1000000000;
  if (PacScript::Compile(Script(), {}, MonotonicNanoseconds() + far, script) != 0) {
    state.SkipWithError("the script does not compile");
    return;
  }
  std::string answer;
  for (auto _ : state) {
    for (const Target& t : Targets()) {
      if (script->FindProxy(t.url, t.host, MonotonicNanoseconds() + far, answer) != 0) {
        state.SkipWithError("FindProxyForURL failed");
        return;
      }
      benchmark::DoNotOptimize(answer.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * Targets().size());
}
BENCHMARK(BM_PacScript)->Unit(benchmark::kMillisecond);

void BM_Pacparser(benchmark::State& state) {
  if (!pacparser_init() || !pacparser_parse_pac_string(Script().c_str())) {
    state.SkipWithError("pacparser refused the script");
    return;
  }
  for (auto _ : state) {
    for (const Target& t : Targets()) {
      // The answer belongs to pacparser's engine.
      const char* answer = pacparser_find_proxy(t.url.c_str(), t.host.c_str());
      if (!answer) {
        state.SkipWithError("pacparser_find_proxy failed");
        return;
      }
      benchmark::DoNotOptimize(answer);
    }
  }
  pacparser_cleanup();
  state.SetItemsProcessed(state.iterations() * Targets().size());
}
BENCHMARK(BM_Pacparser)->Unit(benchmark::kMillisecond);

}  // namespace
