// ResolveHost of svc.test (A and AAAA) against dnsmasq in a network sandbox,
// beside c-ares's ares_getaddrinfo (AF_UNSPEC: A and AAAA, DNS only) on the
// same server, in one run. Needs the namespaces: run it as root.
#include <ares.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/select.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "network_services/source/dns/dns_client/host_resolver.h"
#include "network_services/testing/network_sandbox/network_sandbox.h"
#include "zun/rtl/testing/test_services.h"

namespace {

// Set by main before the benchmarks run. It points to a local of main, which outlives them.
zun::testing::TestLocator* g_services = nullptr;

void BM_ResolveHost(benchmark::State& state) {
  // Factory and resolver are obtained once, outside the loop, so an iteration costs one
  // ResolveHost call.
  zun::IObjectFactory* factory = nullptr;
  zun::network_services::dns::GetDnsClientFactory(zun::class_ids::kHostResolver, &factory);
  zun::IHostResolver* resolver = nullptr;
  factory->CreateInstance(g_services, zun::IHostResolver::kIid, reinterpret_cast<void**>(&resolver));
  const zun::string_t host("svc.test");
  std::vector<zun::string_t> addresses;
  for (auto _ : state) {
    std::uint32_t ttl = 0;
    // Two addresses are expected because the host record that main gives to dnsmasq holds one IPv4
    // and one IPv6 address for svc.test.
    if (resolver->ResolveHost(host, 1000, &addresses, &ttl) != 0 || addresses.size() != 2)
      state.SkipWithError("resolution failed");
  }
  resolver->Release();
}
BENCHMARK(BM_ResolveHost)->UseRealTime();

// The result of one query, on the stack of the loop that waits for it; OnAddresses gets its
// address as `arg`.
struct AresDone {
  bool done = false;
  int status = 0;
  int count = 0;
  char texts[8][INET6_ADDRSTRLEN];
};

// c-ares calls this once per query, on the benchmark's thread, also when the query failed. `done`
// is therefore set before anything else, or the waiting loop would not end on an error. A failed
// query may come without a result.
void OnAddresses(void* arg, int status, int, ares_addrinfo* result) {
  auto* done = static_cast<AresDone*>(arg);
  done->done = true;
  done->status = status;
  done->count = 0;
  if (!result) return;
  // Stops at the eight entries that `texts` has room for. Turning each address into text matches
  // the string results of ResolveHost.
  for (ares_addrinfo_node* n = result->nodes; n && done->count < 8; n = n->ai_next) {
    const void* address = n->ai_family == AF_INET
                              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(n->ai_addr)->sin_addr)
                              : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(n->ai_addr)->sin6_addr);
    ares_inet_ntop(n->ai_family, address, done->texts[done->count++], INET6_ADDRSTRLEN);
  }
  // The callback owns the result, so it has to free it.
  ares_freeaddrinfo(result);
}

void BM_AresGetAddrInfo(benchmark::State& state) {
  ares_library_init(ARES_LIB_INIT_ALL);
  ares_channel channel;
  ares_options options{};
  char lookups[] = "b";  // DNS only: no hosts file
  options.lookups = lookups;
  // c-ares reads only those option fields whose flag is in the mask; without ARES_OPT_LOOKUPS the
  // "b" above would be ignored.
  ares_init_options(&channel, &options, ARES_OPT_LOOKUPS);
  ares_set_servers_csv(channel, "127.0.0.1");
  ares_addrinfo_hints hints{};
  hints.ai_family = AF_UNSPEC;
  for (auto _ : state) {
    AresDone done;
    ares_getaddrinfo(channel, "svc.test", nullptr, &hints, OnAddresses, &done);
    while (!done.done) {
      fd_set readers, writers;
      FD_ZERO(&readers);
      FD_ZERO(&writers);
      const int nfds = ares_fds(channel, &readers, &writers);
      // No descriptors means that no query is pending. If the callback has not run by then,
      // `status` still reads as success, and the count of 0 makes the check below fail.
      if (nfds == 0) break;
      // `limit` is null when c-ares has no timeout running, and select then waits for a descriptor
      // alone.
      timeval wait{}, *limit = ares_timeout(channel, nullptr, &wait);
      select(nfds, &readers, &writers, nullptr, limit);
      // Called after a timeout as well, since this is where c-ares resends or gives up on late
      // queries.
      ares_process(channel, &readers, &writers);
    }
    if (done.status != ARES_SUCCESS || done.count != 2) state.SkipWithError("resolution failed");
  }
  ares_destroy(channel);
  ares_library_cleanup();
}
BENCHMARK(BM_AresGetAddrInfo)->UseRealTime();

}  // namespace

// Written out in place of the library's main because the sandbox and the server must be up before
// a benchmark runs. If either is not available the program ends with 2 and measures nothing.
int main(int argc, char** argv) {
  zun::testing::NetworkSandboxOptions options;
  std::string why_not;
  std::unique_ptr<zun::testing::NetworkSandbox> box =
      zun::testing::NetworkSandbox::Enter(options, why_not);
  if (!box) {
    std::fprintf(stderr, "dns_sandbox_bench: no network sandbox: %s\n", why_not.c_str());
    return 2;
  }
  try {
    box->StartDnsmasq({"--host-record=svc.test,127.0.0.9,::9", "--local-ttl=300"});
  } catch (...) {
    std::fprintf(stderr, "dns_sandbox_bench: dnsmasq did not start\n");
    return 2;
  }
  zun::testing::TestLocator services;
  services.tracer.set_max_level(0);  // no trace lines in the loop
  g_services = &services;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
