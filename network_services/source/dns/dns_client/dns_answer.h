// Reading a DNS response to one of the client's queries (RFC 1035, RFC 3596
// for AAAA): the header, the question, and the A and AAAA records of the
// answer section that answer the question.
//
// Every read is bounded by the received length; a packet that cannot be read
// throws RuntimeError (source "resolver", empty message) with the line of its
// case: 625 shorter than the header; 647 the question runs past the end; 653
// an answer's fixed part runs past the end; 658 its data runs past the end;
// 662 an A record shorter than 4 bytes; 670 an AAAA record shorter than 16
// (records that are taken: class IN, of the question's type);
// and the name cases of dns_name.h. Addresses appended before the throw stay.
#pragma once

#include <cstdint>
#include <vector>

#include "network_services/source/dns/dns_client/dns_name.h"
#include "network_services/source/dns/dns_client/dns_query.h"
#include "zun/rtl/string.h"
#include "zun/rtl/trace.h"

namespace zun::network_services::dns {

// Where the addresses of a resolution go.
struct DnsResults {
  std::vector<string_t>& addresses;
  // Lowered to the smallest TTL of the records taken.
  std::uint32_t& ttl;
};

// True when `packet` carries the query's ID: otherwise it answers some other
// query and is not looked at.
bool CarriesId(Packet packet, std::uint16_t id) noexcept;

// Reads the response to `question`. 0 when it answers it, whether or not it
// holds an address; 11003 (no recovery), with a level-300 line on `tracer`
// (may be null), when it is no response (QR clear), reports an error (RCODE
// not 0) or answers another question (QDCOUNT not 1, or another QNAME,
// QTYPE or QCLASS). The records taken are those of class IN and of QTYPE
// (A or AAAA) whose owner is QNAME or a name its class IN CNAME records
// lead to; records of another class or type are passed over unread. Each
// appends its address (dotted decimal, or eight groups of four upper-case
// hexadecimal digits) and lowers `results.ttl`. A truncated response is
// read as it stands.
result_t ParseAnswer(Packet packet, const DnsQuestion& question, DnsResults results,
                     ITracer* tracer);

// The text forms of the addresses: "127.0.0.9" and
// "2001:0DB8:0000:0000:0000:0000:0000:0001".
string_t IPv4Text(const std::uint8_t (&address)[4]);
string_t IPv6Text(const std::uint8_t (&address)[16]);

}  // namespace zun::network_services::dns
