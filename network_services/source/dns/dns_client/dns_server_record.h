// One DNS server's part in a resolution: its socket, where its queries
// stand, and the buffer its query is built in and its response received in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "network_services/source/dns/dns_client/dns_query.h"
#include "platform/socket/udp_socket.h"

namespace zun::network_services::dns {

// nextQuery: what is asked next.
inline constexpr std::uint16_t kNextA = 0;
inline constexpr std::uint16_t kNextAaaa = 1;
inline constexpr std::uint16_t kFinished = 2;

struct DnsServerRecord {
  char address[16] = {};  // dotted IPv4 text
  platform::UdpSocket socket;
  std::uint16_t nextQuery = kNextA;
  std::uint8_t answered = 0;  // responses parsed with result 0
  bool receivePending = false;
  DnsQuestion question;  // of the query last sent
  std::uint8_t buffer[kDnsPacketSize];
};

}  // namespace zun::network_services::dns
