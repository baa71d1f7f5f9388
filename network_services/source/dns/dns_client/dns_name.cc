#include "network_services/source/dns/dns_client/dns_name.h"

#include <algorithm>

#include "network_services/source/dns/dns_client/resolver_error.h"

namespace zun::network_services::dns {
namespace {

constexpr std::uint8_t kPointerBits = 0xC0;

constexpr std::uint8_t Lower(std::uint8_t c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + ('a' - 'A')) : c;
}

}  // namespace

bool operator==(const DnsName& a, const DnsName& b) noexcept {
  return a.length == b.length && std::equal(a.bytes, a.bytes + a.length, b.bytes);
}

std::size_t SkipName(Packet packet, std::size_t position) {
  const std::size_t end = packet.size();
  if (position >= end) ThrowResolverError(kLineNameBeyondEnd);
  for (;;) {
    const std::uint8_t b = packet[position];
    if (b == 0) return position + 1;
    if ((b & kPointerBits) == kPointerBits) {
      if (position + 2 > end) ThrowResolverError(kLinePointerCutOff);
      return position + 2;
    }
    if ((b & kPointerBits) != 0) ThrowResolverError(kLineBadLabel);
    position += b + 1u;
    if (position >= end) ThrowResolverError(kLineLabelAtEnd);
  }
}

std::size_t ReadName(Packet packet, std::size_t position, DnsName& name) {
  const std::size_t end = packet.size();
  if (position >= end) ThrowResolverError(kLineNameBeyondEnd);
  std::size_t after = 0;  // 0 until the first pointer fixes it
  std::size_t length = 0;
  for (;;) {
    const std::uint8_t b = packet[position];
    if (b == 0) {
      name.bytes[length++] = 0;
      name.length = static_cast<std::uint8_t>(length);
      return after ? after : position + 1;
    }
    if ((b & kPointerBits) == kPointerBits) {
      if (position + 2 > end) ThrowResolverError(kLinePointerCutOff);
      const std::size_t target = (std::size_t{b & 0x3Fu} << 8) | packet[position + 1];
      // Backwards only: with the length bound below, reading always ends.
      if (target >= position) ThrowResolverError(kLineBadLabel);
      if (!after) after = position + 2;
      position = target;
      continue;
    }
    if ((b & kPointerBits) != 0) ThrowResolverError(kLineBadLabel);
    if (position + b + 1u >= end) ThrowResolverError(kLineLabelAtEnd);
    // The label, and room for the final zero byte.
    if (length + b + 2u > kMaxNameLength) ThrowResolverError(kLineBadLabel);
    name.bytes[length++] = b;
    for (std::size_t i = 1; i <= b; ++i) name.bytes[length++] = Lower(packet[position + i]);
    position += b + 1u;
  }
}

}  // namespace zun::network_services::dns
