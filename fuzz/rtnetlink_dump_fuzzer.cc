// Arbitrary bytes as the datagrams of an rtnetlink dump (links, addresses,
// routes): the first byte picks the sequence the reader waits for, the next
// two the size of each datagram. The reader must end on NLMSG_DONE or
// NLMSG_ERROR or ask for more, never read beyond a datagram, and make a
// connectivity value of the four bits only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/netlist/rtnetlink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zun::platform;
  if (size < 3) return 0;
  const std::uint32_t sequence = data[0];
  const std::size_t chunk = (static_cast<std::size_t>(data[1]) << 8 | data[2]) + 1;
  data += 3;
  size -= 3;
  NetlinkState state;
  while (size > 0) {
    const std::size_t n = size < chunk ? size : chunk;
    // Each datagram in a block of its own size, so that any read past it is seen.
    const std::vector<std::uint8_t> datagram(data, data + n);
    data += n;
    size -= n;
    const NetlinkRead r = ReadNetlinkDump(std::span<const std::uint8_t>(datagram), sequence, state);
    if (r != NetlinkRead::kMore) break;
  }
  const std::uint32_t value = ConnectivityOf(state);
  if (value & ~(kConnectivityIpv4LocalNetwork | kConnectivityIpv4Internet |
                kConnectivityIpv6LocalNetwork | kConnectivityIpv6Internet))
    std::abort();
  // Internet only over a local network of the same family.
  if ((value & kConnectivityIpv4Internet) && !(value & kConnectivityIpv4LocalNetwork)) std::abort();
  if ((value & kConnectivityIpv6Internet) && !(value & kConnectivityIpv6LocalNetwork)) std::abort();
  return 0;
}
