// The DNS client through the module: numeric hosts come back as they are,
// with no time-to-live, and send no packet (the module answers them before
// it looks for a server).
#include <cstdio>
#include <vector>

#include "host/steps.h"
#include "zun/network/host_resolver.h"

namespace zunhost {

void DnsClientRoad(const Module& module, HostServices& services, Steps& steps) {
  auto* resolver = Create<zun::IHostResolver>(module, services, steps,
                                              zun::class_ids::kHostResolver,
                                              "create the DNS client (0xeb5102dc)");
  if (!resolver) return;
  for (const char* literal : {"192.0.2.1", "2001:db8::1"}) {
    std::vector<zun::string_t> addresses;
    std::uint32_t ttl = 0;
    zun::result_t r = resolver->ResolveHost(zun::string_t(literal), 1000, &addresses, &ttl);
    if (zun::Succeeded(r) && (addresses.size() != 1 || addresses[0] != literal || ttl != 0xFFFFFFFF))
      r = zun::results::kUnexpected;
    const std::string step = std::string("resolve the literal ") + literal + " without a query";
    if (steps.Check(step.c_str(), r)) {
      for (const zun::string_t& address : addresses)
        std::printf("       %s  ttl 0x%08x\n", address.c_str(), static_cast<unsigned>(ttl));
    }
  }
  resolver->Release();
  steps.Check("module may unload after the DNS client", module.can_unload());
}

}  // namespace zunhost
