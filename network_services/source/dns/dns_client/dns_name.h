// Domain names in DNS messages (RFC 1035 section 4.1.4): reading them from a
// received packet, bounded by the packet, and comparing them.
//
// A name is a run of labels (a length byte of 1 to 63, then the bytes)
// ended by a zero byte or by a compression pointer (two bytes, the top two
// bits set) to an earlier place in the packet. A name that cannot be read
// throws RuntimeError with the source "resolver" and the line of its case:
//   75  the name starts at or beyond the end of the packet
//   80  a compression pointer is cut off by the end
//   84  a label type 0x40 or 0x80; a pointer that does not point backwards;
//       a name of more than 255 bytes
//   86  a label runs to the end of the packet
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zun::network_services::dns {

using Packet = std::span<const std::uint8_t>;

// The longest name in its wire form, the final zero byte included.
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxLabelLength = 63;

// A name in its uncompressed wire form with ASCII letters in lower case, so
// that equal names (which DNS compares without regard to case) have equal
// bytes.
struct DnsName {
  std::uint8_t length = 0;  // of `bytes`, the final zero included
  std::uint8_t bytes[kMaxNameLength];

  std::span<const std::uint8_t> view() const noexcept { return {bytes, length}; }
  friend bool operator==(const DnsName& a, const DnsName& b) noexcept;
};

// Skips the name at `position`: the position after it (after its zero byte,
// or after its pointer, which is not followed). Throws as above (75, 80, 84,
// 86).
std::size_t SkipName(Packet packet, std::size_t position);

// Reads the name at `position` into `name`, following compression pointers:
// the position after the name where it stands. Throws as above.
std::size_t ReadName(Packet packet, std::size_t position, DnsName& name);

}  // namespace zun::network_services::dns
