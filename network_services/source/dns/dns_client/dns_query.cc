/*
 * Turns a host name into the bytes of a DNS query. BuildQuery has EncodeName write the wire name
 * into the question, copies it into the packet and then lower-cases the question's copy, so the
 * two differ only in letter case. A refusal comes back as length 0 before a byte of the buffer is
 * written.
 */
#include "network_services/source/dns/dns_client/dns_query.h"

#include <cstring>

namespace zun::network_services::dns {
namespace {

void PutU16(std::uint8_t* place, std::uint16_t value) noexcept {
  place[0] = static_cast<std::uint8_t>(value >> 8);
  place[1] = static_cast<std::uint8_t>(value);
}

constexpr std::uint8_t Lower(std::uint8_t c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + ('a' - 'A')) : c;
}

// The wire form of `host` into `name`; false when it cannot be asked.
bool EncodeName(std::string_view host, DnsName& name) noexcept {
  if (host == ".") host = {};
  // Takes off one dot only: "a.." becomes "a.", whose second label is empty and refused.
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::size_t length = 0;
  std::size_t begin = 0;
  if (!host.empty()) {
    for (;;) {
      std::size_t end = host.find('.', begin);
      if (end == std::string_view::npos) end = host.size();
      const std::size_t label = end - begin;
      if (label == 0 || label > kMaxLabelLength) return false;
      // The 2 counts this label's length byte and the closing zero: labels of 63, 63, 63 and 61
      // bytes give 192 + 61 + 2 = 255 and pass, one byte more is refused.
      if (length + label + 2 > kMaxNameLength) return false;
      name.bytes[length++] = static_cast<std::uint8_t>(label);
      for (std::size_t i = begin; i < end; ++i) {
        if (host[i] == '\0') return false;
        name.bytes[length++] = static_cast<std::uint8_t>(host[i]);
      }
      if (end == host.size()) break;
      begin = end + 1;
    }
  }
  name.bytes[length++] = 0;
  name.length = static_cast<std::uint8_t>(length);
  return true;
}

}  // namespace

std::size_t BuildQuery(std::string_view host, std::uint16_t type, std::uint16_t id,
                       std::span<std::uint8_t> buffer, DnsQuestion& question) noexcept {
  if (!EncodeName(host, question.name)) return 0;
  // The 4 is QTYPE and QCLASS: "a.b" gives 12 + 5 + 4 = 21.
  const std::size_t length = kDnsHeaderSize + question.name.length + 4;
  if (length > buffer.size()) return 0;
  std::uint8_t* p = buffer.data();
  PutU16(p, id);
  PutU16(p + 2, 0x0100);  // RD
  PutU16(p + 4, 1);
  std::memset(p + 6, 0, 6);
  // The name as given; the question keeps it in lower case for comparison
  // (length bytes are below 64 and stay as they are).
  std::memcpy(p + kDnsHeaderSize, question.name.bytes, question.name.length);
  for (std::size_t i = 0; i < question.name.length; ++i)
    question.name.bytes[i] = Lower(question.name.bytes[i]);
  PutU16(p + kDnsHeaderSize + question.name.length, type);
  PutU16(p + kDnsHeaderSize + question.name.length + 2, kClassIn);
  question.id = id;
  question.type = type;
  return length;
}

}  // namespace zun::network_services::dns
