#include "platform/netlist/rtnetlink.h"

#include <linux/if.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors/win32_error.h"
#include "zun/rtl/byte_reader.h"

namespace zun::platform {
namespace {

constexpr std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// The attributes after a fixed header, each handed to `visit(type, payload)`;
// false when one overruns its message.
template <class Visit>
bool ReadAttributes(ByteReader attributes, Visit&& visit) {
  while (!attributes.AtEnd()) {
    std::uint16_t length = 0, type = 0;
    if (!attributes.ReadLe16(length) || !attributes.ReadLe16(type) || length < 4) return false;
    ByteReader payload;
    if (!attributes.ReadSub(length - 4u, payload)) return false;
    if (!visit(static_cast<std::uint16_t>(type & NLA_TYPE_MASK), payload)) return false;
    const std::size_t padding = Align4(length) - length;
    if (!attributes.AtEnd() && !attributes.Skip(padding)) return false;
  }
  return true;
}

bool ReadLink(ByteReader body, NetlinkState& state) {
  std::uint8_t family = 0, pad = 0;
  std::uint16_t type = 0;
  std::uint32_t index = 0, flags = 0, change = 0;
  if (!body.ReadU8(family) || !body.ReadU8(pad) || !body.ReadLe16(type) ||
      !body.ReadLe32(index) || !body.ReadLe32(flags) || !body.ReadLe32(change))
    return false;
  state.links.push_back({index, flags});
  return true;
}

bool ReadAddress(ByteReader body, NetlinkState& state) {
  NetlinkAddress address;
  std::uint8_t prefix = 0;
  if (!body.ReadU8(address.family) || !body.ReadU8(prefix) || !body.ReadU8(address.flags) ||
      !body.ReadU8(address.scope) || !body.ReadLe32(address.index))
    return false;
  state.addresses.push_back(address);
  return true;
}

bool ReadRoute(ByteReader body, NetlinkState& state) {
  NetlinkRoute route;
  std::uint8_t source_length = 0, tos = 0, table = 0, protocol = 0, scope = 0;
  std::uint32_t flags = 0;
  if (!body.ReadU8(route.family) || !body.ReadU8(route.destination_length) ||
      !body.ReadU8(source_length) || !body.ReadU8(tos) || !body.ReadU8(table) ||
      !body.ReadU8(protocol) || !body.ReadU8(scope) || !body.ReadU8(route.type) ||
      !body.ReadLe32(flags))
    return false;
  route.table = table;
  const bool ok = ReadAttributes(ByteReader(body.rest()), [&](std::uint16_t type, ByteReader payload) {
    std::uint32_t value = 0;
    if (type == RTA_OIF) {
      if (!payload.ReadLe32(value)) return false;
      route.interfaces.push_back(value);
    } else if (type == RTA_TABLE) {
      if (!payload.ReadLe32(value)) return false;
      route.table = value;
    } else if (type == RTA_MULTIPATH) {
      // rtnexthop: length, flags, hops, interface index, then its own
      // attributes.
      while (!payload.AtEnd()) {
        std::uint16_t length = 0;
        std::uint8_t hop_flags = 0, hops = 0;
        if (!payload.ReadLe16(length) || !payload.ReadU8(hop_flags) || !payload.ReadU8(hops) ||
            !payload.ReadLe32(value) || length < 8 || !payload.Skip(Align4(length) - 8))
          return false;
        route.interfaces.push_back(value);
      }
    }
    return true;
  });
  if (!ok) return false;
  state.routes.push_back(std::move(route));
  return true;
}

bool UsableLink(const NetlinkLink& link) noexcept {
  return (link.flags & IFF_UP) && (link.flags & IFF_RUNNING) && !(link.flags & IFF_LOOPBACK);
}

}  // namespace

NetlinkRead ReadNetlinkDump(std::span<const std::uint8_t> datagram, std::uint32_t sequence,
                            NetlinkState& state) {
  ByteReader reader(datagram);
  while (!reader.AtEnd()) {
    std::uint32_t length = 0, message_sequence = 0, port = 0;
    std::uint16_t type = 0, flags = 0;
    const std::size_t start = reader.offset();
    if (!reader.ReadLe32(length) || !reader.ReadLe16(type) || !reader.ReadLe16(flags) ||
        !reader.ReadLe32(message_sequence) || !reader.ReadLe32(port) || length < 16) {
      ++state.skipped;  // the rest of the datagram cannot be framed
      return NetlinkRead::kMore;
    }
    ByteReader body;
    if (!reader.Sub(start + 16, length - 16u, body)) {
      ++state.skipped;
      return NetlinkRead::kMore;
    }
    if (!reader.Seek(std::min(reader.size(), start + Align4(length)))) return NetlinkRead::kMore;
    if (message_sequence != sequence) continue;
    if (type == NLMSG_DONE) return NetlinkRead::kDone;
    if (type == NLMSG_ERROR) return NetlinkRead::kError;
    bool ok = true;
    if (type == RTM_NEWLINK) ok = ReadLink(body, state);
    else if (type == RTM_NEWADDR) ok = ReadAddress(body, state);
    else if (type == RTM_NEWROUTE) ok = ReadRoute(body, state);
    if (!ok) ++state.skipped;
  }
  return NetlinkRead::kMore;
}

std::uint32_t ConnectivityOf(const NetlinkState& state) noexcept {
  const auto usable = [&](std::uint32_t index) {
    return std::any_of(state.links.begin(), state.links.end(), [&](const NetlinkLink& link) {
      return link.index == index && UsableLink(link);
    });
  };
  // A link counts for a family when it is usable and has a global address
  // of that family that is not still being checked for duplicates.
  const auto addressed = [&](std::uint32_t index, std::uint8_t family) {
    return usable(index) &&
           std::any_of(state.addresses.begin(), state.addresses.end(), [&](const NetlinkAddress& a) {
             return a.index == index && a.family == family && a.scope == RT_SCOPE_UNIVERSE &&
                    !(a.flags & (IFA_F_TENTATIVE | IFA_F_DADFAILED));
           });
  };
  std::uint32_t connectivity = 0;
  const struct {
    std::uint8_t family;
    std::uint32_t local, internet;
  } kFamilies[] = {{AF_INET, kConnectivityIpv4LocalNetwork, kConnectivityIpv4Internet},
                   {AF_INET6, kConnectivityIpv6LocalNetwork, kConnectivityIpv6Internet}};
  for (const auto& f : kFamilies) {
    if (std::any_of(state.links.begin(), state.links.end(),
                    [&](const NetlinkLink& link) { return addressed(link.index, f.family); }))
      connectivity |= f.local;
    for (const NetlinkRoute& route : state.routes) {
      if (route.family != f.family || route.destination_length != 0 || route.type != RTN_UNICAST ||
          route.table != RT_TABLE_MAIN)
        continue;
      if (std::any_of(route.interfaces.begin(), route.interfaces.end(),
                      [&](std::uint32_t index) { return addressed(index, f.family); }))
        connectivity |= f.internet;
    }
  }
  return connectivity;
}

std::uint32_t DumpNetlinkState(NetlinkState& state) noexcept {
  state = NetlinkState{};
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return Win32ErrorFromErrno(errno);
  std::uint32_t result = kErrorSuccess;
  static constexpr std::uint16_t kRequests[] = {RTM_GETLINK, RTM_GETADDR, RTM_GETROUTE};
  std::vector<std::uint8_t> buffer(32768);
  std::uint32_t sequence = 0;
  try {
    for (std::uint16_t request : kRequests) {
      struct {
        nlmsghdr header;
        rtgenmsg body;
      } message{};
      message.header.nlmsg_len = sizeof(message);
      message.header.nlmsg_type = request;
      message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
      message.header.nlmsg_seq = ++sequence;
      message.body.rtgen_family = AF_UNSPEC;
      sockaddr_nl kernel{};
      kernel.nl_family = AF_NETLINK;
      if (sendto(fd, &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof(kernel)) < 0) {
        result = Win32ErrorFromErrno(errno);
        break;
      }
      NetlinkRead read = NetlinkRead::kMore;
      while (read == NetlinkRead::kMore) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 0) {
          if (errno == EINTR) continue;
          result = Win32ErrorFromErrno(errno);
          break;
        }
        if (n == 0) {
          result = kErrorInvalidData;
          break;
        }
        read = ReadNetlinkDump({buffer.data(), static_cast<std::size_t>(n)}, sequence, state);
      }
      if (result != kErrorSuccess) break;
      if (read == NetlinkRead::kError) {
        result = kErrorInvalidData;
        break;
      }
    }
  } catch (...) {
    result = kErrorNotEnoughMemory;
  }
  close(fd);
  return result;
}

}  // namespace zun::platform
