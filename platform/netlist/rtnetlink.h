// The kernel's view of links, addresses and routes (rtnetlink), read into
// plain records, and the connectivity value the network list manager makes
// of them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zun::platform {

struct NetlinkLink {
  std::uint32_t index = 0;
  std::uint32_t flags = 0;  // IFF_*
};

struct NetlinkAddress {
  std::uint32_t index = 0;
  std::uint8_t family = 0;
  std::uint8_t scope = 0;
  std::uint8_t flags = 0;  // IFA_F_*
};

struct NetlinkRoute {
  std::uint8_t family = 0;
  std::uint8_t destination_length = 0;
  std::uint8_t type = 0;
  std::uint32_t table = 0;
  std::vector<std::uint32_t> interfaces;  // RTA_OIF and the multipath hops
};

struct NetlinkState {
  std::vector<NetlinkLink> links;
  std::vector<NetlinkAddress> addresses;
  std::vector<NetlinkRoute> routes;
  // Messages of an unexpected shape that were left out.
  std::uint32_t skipped = 0;
};

enum class NetlinkRead { kMore, kDone, kError };

// Reads one datagram of a dump answering request `sequence` into `state`:
// kDone at its NLMSG_DONE, kError at an NLMSG_ERROR, kMore otherwise. A
// message that does not decode adds nothing and counts in `skipped`; a
// message of another sequence is ignored.
NetlinkRead ReadNetlinkDump(std::span<const std::uint8_t> datagram, std::uint32_t sequence,
                            NetlinkState& state);

// Connectivity bits: 0x20 (0x200) when an up, running, non-loopback link
// has a global IPv4 (IPv6) address, and 0x40 (0x400) besides when a default
// route of that family goes through such a link.
inline constexpr std::uint32_t kConnectivityIpv4LocalNetwork = 0x20;
inline constexpr std::uint32_t kConnectivityIpv4Internet = 0x40;
inline constexpr std::uint32_t kConnectivityIpv6LocalNetwork = 0x200;
inline constexpr std::uint32_t kConnectivityIpv6Internet = 0x400;
std::uint32_t ConnectivityOf(const NetlinkState& state) noexcept;

// Dumps links, addresses and routes now: 0 with `state` filled, or a Win32
// number.
std::uint32_t DumpNetlinkState(NetlinkState& state) noexcept;

}  // namespace zun::platform
