// The DNS query the client sends (RFC 1035 message format): a standard
// query with recursion desired, one question of class IN, no other records.
//
//   offset  size  field
//   0       2     ID (a random value per query)
//   2       2     flags 0x0100: opcode 0, RD set
//   4       2     QDCOUNT 1
//   6       6     ANCOUNT, NSCOUNT, ARCOUNT 0
//   12      ...   QNAME: each label's length byte and its bytes as given
//                 (no case change, no escapes), then a zero byte
//   +0      2     QTYPE (1 A, 28 AAAA)
//   +2      2     QCLASS 1 (IN)
// All fields in network byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "network_services/source/dns/dns_client/dns_name.h"

namespace zun::network_services::dns {

inline constexpr std::size_t kDnsPacketSize = 512;
inline constexpr std::size_t kDnsHeaderSize = 12;
inline constexpr std::uint16_t kTypeA = 1;
inline constexpr std::uint16_t kTypeCname = 5;
inline constexpr std::uint16_t kTypeAaaa = 28;
inline constexpr std::uint16_t kClassIn = 1;

// What a query asked, kept to check its answer against.
struct DnsQuestion {
  std::uint16_t id = 0;
  std::uint16_t type = 0;
  DnsName name;  // QNAME, lower case
};

// Writes the query for `host` into `buffer` and answers its length, with
// `question` describing it. A name ending in "." is the same name; "" and
// "." ask for the root. Answers 0 (nothing written that counts) for a name
// that cannot be asked: an empty label other than the last ("a..b", ".a"),
// a label over 63 bytes, a name over 255 bytes in its wire form, a zero
// byte in the name, or a query longer than the buffer.
std::size_t BuildQuery(std::string_view host, std::uint16_t type, std::uint16_t id,
                       std::span<std::uint8_t> buffer, DnsQuestion& question) noexcept;

}  // namespace zun::network_services::dns
