// Whether a host lies in one of this machine's networks: the stand-in for the
// IP Helper address and adapter tables the proxy component tests a target
// against before it uses a proxy.
//
// The host (ASCII: an IP literal or a name, which getaddrinfo resolves
// through the system's resolver) is local when its first address is a
// loopback address (127.0.0.1, ::1) or shares the network part of an address
// of an interface that is up (getifaddrs: address and netmask, IPv4 and
// IPv6). The unspecified addresses 0.0.0.0 and ::, and 255.255.255.255, are
// never local. A host that does not resolve is not local.
//
// Any thread; no state.
#pragma once

#include <string>
#include <string_view>

namespace zun::platform {

struct LocalAddressAnswer {
  bool local = false;
  // Why: "loopback IPv4 address", "loopback IPv6 address", "unspecified IPv6
  // address", "can't resolve address", "can't enumerate local adapters",
  // "INADDR_ANY or INADDR_NONE address", "address belongs to '<interface>'
  // adapter network area", or empty when no network matched.
  std::string reason;
};

LocalAddressAnswer TestLocalAddress(std::string_view host);

}  // namespace zun::platform
