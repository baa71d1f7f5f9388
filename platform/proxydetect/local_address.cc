/*
 * Resolves the host, keeps the first address found, and settles loopback and unspecified addresses
 * before looking at interfaces. What remains is compared byte by byte, under the netmask of each
 * interface that is up, with that interface's own address of the same family; the first match
 * decides.
 */
#include "platform/proxydetect/local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace zun::platform {
namespace {

// Whether `a` and `b` agree on the bits that `mask` sets.
bool SameNetwork(const unsigned char* a, const unsigned char* b, const unsigned char* mask,
                 std::size_t length) {
  // Guards against an all-zero mask, under which any two addresses would agree. With a mask byte
  // of 240, bytes 20 and 30 both give 16 and match, while 33 gives 32 and does not.
  bool any_bit = false;
  for (std::size_t i = 0; i < length; ++i) {
    if ((a[i] & mask[i]) != (b[i] & mask[i])) return false;
    any_bit = any_bit || mask[i] != 0;
  }
  return any_bit;
}

// Treats any family but AF_INET as IPv6, so only these two may be passed. The result points into
// `address`, in network byte order, and is valid only as long as it is.
const unsigned char* AddressBytes(const sockaddr* address, std::size_t* length) {
  if (address->sa_family == AF_INET) {
    *length = 4;
    return reinterpret_cast<const unsigned char*>(
        &reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
  }
  *length = 16;
  return reinterpret_cast<const unsigned char*>(
      &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
}

}  // namespace

LocalAddressAnswer TestLocalAddress(std::string_view host) {
  LocalAddressAnswer answer;
  const std::string name(host);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (name.empty() || getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) {
    answer.reason = "can't resolve address";
    return answer;
  }
  // Copied out so that the list can be freed once, ahead of the several returns below.
  sockaddr_storage target{};
  std::memcpy(&target, found->ai_addr, found->ai_addrlen);
  freeaddrinfo(found);
  const sockaddr* address = reinterpret_cast<const sockaddr*>(&target);
  std::size_t length = 0;
  const unsigned char* bytes = AddressBytes(address, &length);
  if (address->sa_family == AF_INET) {
    const std::uint32_t v4 = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    if (v4 == INADDR_LOOPBACK) {
      answer.local = true;
      answer.reason = "loopback IPv4 address";
      return answer;
    }
    if (v4 == INADDR_ANY || v4 == INADDR_NONE) {
      answer.reason = "INADDR_ANY or INADDR_NONE address.";
      return answer;
    }
  } else {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) {
      answer.local = true;
      answer.reason = "loopback IPv6 address";
      return answer;
    }
    if (IN6_IS_ADDR_UNSPECIFIED(&v6)) {
      answer.reason = "unspecified IPv6 address";
      return answer;
    }
  }
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) {
    answer.reason = "can't enumerate local adapters";
    return answer;
  }
  for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
    // An interface can be listed without an address, so the null test must come before the family
    // is read.
    if (!i->ifa_addr || !i->ifa_netmask || !(i->ifa_flags & IFF_UP)) continue;
    if (i->ifa_addr->sa_family != address->sa_family) continue;
    std::size_t own_length = 0;
    const unsigned char* own = AddressBytes(i->ifa_addr, &own_length);
    const unsigned char* mask = AddressBytes(i->ifa_netmask, &own_length);
    if (SameNetwork(bytes, own, mask, length)) {
      answer.local = true;
      answer.reason = std::string("address belongs to '") + i->ifa_name + "' adapter network area";
      // Leaves the loop, not the function, so that freeifaddrs still runs.
      break;
    }
  }
  freeifaddrs(interfaces);
  return answer;
}

}  // namespace zun::platform
