// The rtnetlink dump reader on datagrams the test writes: the connectivity
// value of links, addresses and routes, and messages of an unexpected shape
// left out without changing what was read.
#include <gtest/gtest.h>

#include <linux/if.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstdint>
#include <vector>

#include "platform/netlist/rtnetlink.h"

namespace zun::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The low byte goes first. Netlink headers are in host byte order, so these datagrams suit a
// little-endian host.
void Le16(Bytes& b, std::uint16_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void Le32(Bytes& b, std::uint32_t v) {
  Le16(b, static_cast<std::uint16_t>(v));
  Le16(b, static_cast<std::uint16_t>(v >> 16));
}

constexpr std::uint32_t kSequence = 7;

// Frames a body as one netlink message: length, type, flags, sequence and a zero port id make up
// the 16-byte header.
Bytes Message(std::uint16_t type, const Bytes& body, std::uint32_t sequence = kSequence) {
  Bytes m;
  // The length leaves out the padding appended below, as netlink defines it: a 5-byte body would
  // give 21 in a message of 24 bytes.
  Le32(m, static_cast<std::uint32_t>(16 + body.size()));
  Le16(m, type);
  Le16(m, NLM_F_MULTI);
  Le32(m, sequence);
  Le32(m, 0);
  m.insert(m.end(), body.begin(), body.end());
  while (m.size() % 4) m.push_back(0);
  return m;
}

// The body is a bare 16-byte ifinfomsg without attributes: family, pad, type, index, flags and
// change mask.
Bytes Link(std::uint32_t index, std::uint32_t flags) {
  Bytes b = {AF_UNSPEC, 0};
  Le16(b, 1);
  Le32(b, index);
  Le32(b, flags);
  Le32(b, 0);
  return Message(RTM_NEWLINK, b);
}

// An 8-byte ifaddrmsg with no address attribute, so connectivity has to follow from the header
// alone. The defaults describe a global address with no flags set.
Bytes Address(std::uint8_t family, std::uint32_t index, std::uint8_t scope = RT_SCOPE_UNIVERSE,
              std::uint8_t flags = 0) {
  Bytes b = {family, 24, flags, scope};
  Le32(b, index);
  return Message(RTM_NEWADDR, b);
}

// The zero after the family is the destination length, which makes this a default route. The
// 12-byte rtmsg is followed by a single attribute naming the outgoing link.
Bytes DefaultRoute(std::uint8_t family, std::uint32_t index, std::uint8_t table = RT_TABLE_MAIN) {
  Bytes b = {family, 0, 0, 0, table, RTPROT_BOOT, RT_SCOPE_UNIVERSE, RTN_UNICAST};
  Le32(b, 0);
  // The attribute's length covers its own 4-byte header and the 4-byte index.
  Le16(b, 8);
  Le16(b, RTA_OIF);
  Le32(b, index);
  return Message(RTM_NEWROUTE, b);
}

Bytes Done() { return Message(NLMSG_DONE, {0, 0, 0, 0}); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Both flags are needed for a link to count; the "link down" case sets IFF_UP alone.
constexpr std::uint32_t kUp = IFF_UP | IFF_RUNNING;

// The expected values are sums of the connectivity bits: 0x220 is 0x20 and 0x200, and two default
// routes add 0x40 and 0x400 to make 0x660.
TEST(RtnetlinkDump, ConnectivityOfLinksAddressesAndRoutes) {
  const struct {
    const char* what;
    Bytes datagram;
    std::uint32_t connectivity;
  } kCases[] = {
      {"loopback only", Join({Link(1, kUp | IFF_LOOPBACK), Address(AF_INET, 1, RT_SCOPE_HOST), Done()}), 0},
      {"addressed", Join({Link(2, kUp), Address(AF_INET, 2), Address(AF_INET6, 2), Done()}), 0x220},
      {"with default routes",
       Join({Link(2, kUp), Address(AF_INET, 2), Address(AF_INET6, 2), DefaultRoute(AF_INET, 2),
             DefaultRoute(AF_INET6, 2), Done()}),
       0x660},
      {"route in another table", Join({Link(2, kUp), Address(AF_INET, 2), DefaultRoute(AF_INET, 2, 100), Done()}), 0x20},
      {"route through a link without an address",
       Join({Link(2, kUp), Link(3, kUp), Address(AF_INET, 2), DefaultRoute(AF_INET, 3), Done()}), 0x20},
      {"link down", Join({Link(2, IFF_UP), Address(AF_INET, 2), DefaultRoute(AF_INET, 2), Done()}), 0},
      {"tentative address", Join({Link(2, kUp), Address(AF_INET6, 2, RT_SCOPE_UNIVERSE, IFA_F_TENTATIVE), Done()}), 0},
      {"link-scope address", Join({Link(2, kUp), Address(AF_INET6, 2, RT_SCOPE_LINK), Done()}), 0},
      {"another sequence's messages",
       Join({Link(2, kUp), Message(RTM_NEWADDR, {AF_INET, 24, 0, 0, 2, 0, 0, 0}, kSequence + 1), Done()}), 0},
  };
  for (const auto& c : kCases) {
    NetlinkState state;
    EXPECT_EQ(ReadNetlinkDump(c.datagram, kSequence, state), NetlinkRead::kDone) << c.what;
    EXPECT_EQ(ConnectivityOf(state), c.connectivity) << c.what;
    // A message of sequence 8 must be ignored without being counted, unlike one that fails to
    // decode.
    EXPECT_EQ(state.skipped, 0u) << c.what;
  }
}

TEST(RtnetlinkDump, LeavesOutMessagesOfAnUnexpectedShape) {
  // A link too short for its header, a route whose attribute overruns it,
  // then a message whose length runs past the datagram.
  Bytes route = DefaultRoute(AF_INET, 2);
  // The attribute starts after the 16-byte header and the 12-byte rtmsg, and this is the low byte
  // of its length: 200 in a message of 36 bytes.
  route[16 + 12] = 200;  // the RTA_OIF attribute's length
  Bytes overrun = Address(AF_INET, 2);
  // This is the low byte of the message length, 24 before the change. The message stands last in
  // the datagram because a false length hides where a next one would begin.
  overrun[0] = 200;
  const Bytes datagram = Join({Link(2, kUp), Address(AF_INET, 2), Message(RTM_NEWLINK, {0, 0, 1, 0}), route, overrun});
  NetlinkState state;
  // No NLMSG_DONE was read, so the dump is still open.
  EXPECT_EQ(ReadNetlinkDump(datagram, kSequence, state), NetlinkRead::kMore);
  EXPECT_EQ(state.skipped, 3u);
  EXPECT_EQ(state.links.size(), 1u);
  EXPECT_EQ(state.addresses.size(), 1u);
  EXPECT_TRUE(state.routes.empty());
  // The one good link and address still give 0x20; 0x40 is missing because the route was left out.
  EXPECT_EQ(ConnectivityOf(state), 0x20u);

  // The next datagram of the dump still reads, and its error ends it.
  EXPECT_EQ(ReadNetlinkDump(Message(NLMSG_ERROR, {0, 0, 0, 0}), kSequence, state), NetlinkRead::kError);
  // Less than a header.
  EXPECT_EQ(ReadNetlinkDump(Bytes{1, 2, 3}, kSequence, state), NetlinkRead::kMore);
  // The three stray bytes add one to the earlier three; the error message adds none.
  EXPECT_EQ(state.skipped, 4u);
}

}  // namespace
}  // namespace zun::platform
